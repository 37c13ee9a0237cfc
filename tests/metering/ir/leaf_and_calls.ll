; Functions without charged blocks still commit; charges are flushed before
; real calls only, and once per block.
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering,verify' -S %s | FileCheck %s

declare i32 @callee(i32)
declare void @llvm.memset.p0i8.i64(i8*, i8, i64, i1)

; The plugin's own declarations: general-dynamic TLS (no mode given), hidden.
; CHECK:     @__thread_local_fuel_used = external hidden thread_local global i64
; CHECK-NEXT: @__thread_local_runtime_signature = external hidden thread_local global i64

define i32 @answer() {
  ret i32 42
}
; CHECK-LABEL: define i32 @answer()
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret i32 42

define i32 @forward(i32 %x) {
  %r = call i32 @callee(i32 %x)
  ret i32 %r
}
; CHECK-LABEL: define i32 @forward(
; CHECK-NEXT:    %r = call i32 @callee(i32 %x)
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret i32 %r

; Charge 4: the two adds, the memset and the inline asm. Neither the memset
; intrinsic nor the asm is a call that needs a flush; the first real call gets
; one, the second (no step in between) does not.
define i32 @two_calls(i32 %x, i8* %buffer) {
  %a = add i32 %x, 1
  call void @llvm.memset.p0i8.i64(i8* %buffer, i8 0, i64 16, i1 false)
  call void asm sideeffect "nop", ""()
  %r1 = call i32 @callee(i32 %a)
  %r2 = call i32 @callee(i32 %r1)
  %sum = add i32 %r1, %r2
  ret i32 %sum
}
; CHECK-LABEL: define i32 @two_calls(
; CHECK:         add i64 {{%.*}}, 4
; CHECK:         %a = add i32 %x, 1
; CHECK-NEXT:    call void @llvm.memset
; CHECK-NEXT:    call void asm sideeffect "nop"
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    load i64, i64* @__thread_local_fuel_used
; CHECK-NEXT:    add i64
; CHECK-NEXT:    store i64 {{%.*}}, i64* @__thread_local_fuel_used
; CHECK-NEXT:    load i64, i64* %velk.sig.acc
; CHECK-NEXT:    load i64, i64* @__thread_local_runtime_signature
; CHECK-NEXT:    xor i64
; CHECK-NEXT:    store i64 {{%.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:    store i64 0, i64* %velk.fuel.acc
; CHECK-NEXT:    store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    %r1 = call i32 @callee(i32 %a)
; CHECK-NEXT:    %r2 = call i32 @callee(i32 %r1)
; CHECK-NEXT:    %sum = add i32 %r1, %r2
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret i32 %sum

; A block with no step of its own (a call and a return) still carries its
; predecessor's charges into the call; its return then has nothing to flush.
define i32 @call_after_branch(i32 %x) {
entry:
  %small = icmp slt i32 %x, 10
  br i1 %small, label %call, label %exit
call:
  %r = call i32 @callee(i32 %x)
  ret i32 %r
exit:
  ret i32 0
}
; CHECK-LABEL: define i32 @call_after_branch(
; CHECK:       call:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    load i64, i64* @__thread_local_fuel_used
; CHECK:         store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    %r = call i32 @callee(i32 %x)
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret i32 %r
; CHECK:       exit:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK:         store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret i32 0

; CHECK:     declare hidden void @__commit_tls() #[[COMMIT_ATTRS:[0-9]+]]
; CHECK:     attributes #[[COMMIT_ATTRS]] = { nounwind }
