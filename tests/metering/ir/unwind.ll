; Unwinding: charges are flushed before the invoke and before resume, the
; landing pad charges like any block, and only normal returns commit. A
; musttail call made in place of a return commits before the call.
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering,verify' -S %s | FileCheck %s

declare void @may_throw(i32)
declare i32 @callee(i32)
declare i32 @__gxx_personality_v0(...)
declare i8* @__cxa_begin_catch(i8*)
declare void @__cxa_end_catch()

define void @cleanup_then_resume(i32 %x) personality i32 (...)* @__gxx_personality_v0 {
entry:
  %y = add i32 %x, 1
  invoke void @may_throw(i32 %y) to label %done unwind label %cleanup
done:
  ret void
cleanup:
  %pad = landingpad { i8*, i32 } cleanup
  %exception = extractvalue { i8*, i32 } %pad, 0
  resume { i8*, i32 } %pad
}
; CHECK-LABEL: define void @cleanup_then_resume(
; CHECK:         %y = add i32 %x, 1
; CHECK:         store i64 {{%.*}}, i64* @__thread_local_fuel_used
; CHECK:         store i64 {{%.*}}, i64* @__thread_local_runtime_signature
; CHECK:         store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    invoke void @may_throw(i32 %y)
; CHECK:       done:
; CHECK:         call void @__commit_tls()
; CHECK-NEXT:    ret void
; Charge 3 (landingpad, extractvalue, resume), stepped after the landing pad.
; CHECK:       cleanup:
; CHECK-NEXT:    %pad = landingpad { i8*, i32 }
; CHECK-NEXT:    cleanup
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 3
; CHECK-NOT:     call void @__commit_tls()
; CHECK:         store i64 {{%.*}}, i64* @__thread_local_fuel_used
; CHECK-NOT:     call void @__commit_tls()
; CHECK:         store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    resume { i8*, i32 } %pad
; CHECK-NEXT:  }

; A handler that catches returns normally, so its return commits the charges
; of the landing pad and the handler.
define i32 @catch_all() personality i32 (...)* @__gxx_personality_v0 {
entry:
  invoke void @may_throw(i32 0) to label %done unwind label %handler
done:
  ret i32 0
handler:
  %pad = landingpad { i8*, i32 } catch i8* null
  %exception = extractvalue { i8*, i32 } %pad, 0
  %caught = call i8* @__cxa_begin_catch(i8* %exception)
  call void @__cxa_end_catch()
  ret i32 1
}
; CHECK-LABEL: define i32 @catch_all(
; CHECK:       handler:
; CHECK-NEXT:    %pad = landingpad
; CHECK-NEXT:    catch i8* null
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
; CHECK:         store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    %caught = call i8* @__cxa_begin_catch
; CHECK-NEXT:    call void @__cxa_end_catch()
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret i32 1

define i32 @tail_forward(i32 %x) {
  %y = mul i32 %x, 3
  %r = musttail call i32 @callee(i32 %y)
  ret i32 %r
}
; CHECK-LABEL: define i32 @tail_forward(
; CHECK:         %y = mul i32 %x, 3
; CHECK:         store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    %r = musttail call i32 @callee(i32 %y)
; CHECK-NEXT:    ret i32 %r
