; Calls of the allocation entry points are preceded, immediately, by the
; relaxed atomic updates of the memory counters, in a fixed order.
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering,verify' -S %s | FileCheck %s

declare i8* @velk_alloc(i64, i64)
declare i8* @velk_alloc_zeroed(i64, i64)
declare i8* @velk_realloc(i8*, i64, i64, i64)
declare void @velk_dealloc(i8*, i64, i64)
declare i32 @__gxx_personality_v0(...)

; Exported by the runtime: plain external, default visibility.
; CHECK-DAG: @__curr_memory_usage = external global i64
; CHECK-DAG: @__total_memory_usage = external global i64
; CHECK-DAG: @__max_memory_usage = external global i64

define void @lifecycle(i64 %n, i64 %m) {
  %p = call i8* @velk_alloc(i64 %n, i64 8)
  %z = call i8* @velk_alloc_zeroed(i64 64, i64 16)
  %q = call i8* @velk_realloc(i8* %p, i64 %n, i64 8, i64 %m)
  call void @velk_dealloc(i8* %q, i64 %m, i64 8)
  ret void
}
; The peak is raised to the value current usage had before the addition.
; CHECK-LABEL: define void @lifecycle(
; CHECK-NEXT:    [[BEFORE:%.*]] = atomicrmw add i64* @__curr_memory_usage, i64 %n monotonic, align 8
; CHECK-NEXT:    atomicrmw add i64* @__total_memory_usage, i64 %n monotonic, align 8
; CHECK-NEXT:    atomicrmw max i64* @__max_memory_usage, i64 [[BEFORE]] monotonic, align 8
; CHECK-NEXT:    %p = call i8* @velk_alloc(i64 %n, i64 8)
; CHECK-NEXT:    [[BEFORE:%.*]] = atomicrmw add i64* @__curr_memory_usage, i64 64 monotonic, align 8
; CHECK-NEXT:    atomicrmw add i64* @__total_memory_usage, i64 64 monotonic, align 8
; CHECK-NEXT:    atomicrmw max i64* @__max_memory_usage, i64 [[BEFORE]] monotonic, align 8
; CHECK-NEXT:    %z = call i8* @velk_alloc_zeroed(i64 64, i64 16)
; Reallocation: signed change to current, only growth to total.
; CHECK-NEXT:    [[DELTA:%.*]] = sub i64 %m, %n
; CHECK-NEXT:    [[BEFORE:%.*]] = atomicrmw add i64* @__curr_memory_usage, i64 [[DELTA]] monotonic, align 8
; CHECK-NEXT:    [[GROWS:%.*]] = icmp sgt i64 [[DELTA]], 0
; CHECK-NEXT:    [[GROWTH:%.*]] = select i1 [[GROWS]], i64 [[DELTA]], i64 0
; CHECK-NEXT:    atomicrmw add i64* @__total_memory_usage, i64 [[GROWTH]] monotonic, align 8
; CHECK-NEXT:    atomicrmw max i64* @__max_memory_usage, i64 [[BEFORE]] monotonic, align 8
; CHECK-NEXT:    %q = call i8* @velk_realloc(i8* %p, i64 %n, i64 8, i64 %m)
; Release: current only.
; CHECK-NEXT:    [[RELEASED:%.*]] = sub i64 0, %m
; CHECK-NEXT:    atomicrmw add i64* @__curr_memory_usage, i64 [[RELEASED]] monotonic, align 8
; CHECK-NEXT:    call void @velk_dealloc(i8* %q, i64 %m, i64 8)
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret void

; The counters stay adjacent to the call, also when it is an invoke. The
; entry points are the host's code, which commits nothing: no flush precedes
; them; the charges reach the thread's counters at the return, or at the
; resume when the call unwinds.
define i8* @sized_invoke(i64 %count) personality i32 (...)* @__gxx_personality_v0 {
entry:
  %bytes = shl i64 %count, 3
  %p = invoke i8* @velk_alloc(i64 %bytes, i64 8) to label %ok unwind label %failed
ok:
  ret i8* %p
failed:
  %pad = landingpad { i8*, i32 } cleanup
  resume { i8*, i32 } %pad
}
; CHECK-LABEL: define i8* @sized_invoke(
; CHECK:         %bytes = shl i64 %count, 3
; CHECK-NEXT:    [[BEFORE:%.*]] = atomicrmw add i64* @__curr_memory_usage, i64 %bytes monotonic
; CHECK-NEXT:    atomicrmw add i64* @__total_memory_usage, i64 %bytes monotonic
; CHECK-NEXT:    atomicrmw max i64* @__max_memory_usage, i64 [[BEFORE]] monotonic
; CHECK-NEXT:    %p = invoke i8* @velk_alloc(i64 %bytes, i64 8)
; CHECK:       ok:
; CHECK:         store i64 {{.*}}, i64* @__thread_local_fuel_used
; CHECK:         call void @__commit_tls()
; CHECK-NEXT:    ret i8* %p
; CHECK:       failed:
; CHECK:         store i64 {{.*}}, i64* @__thread_local_fuel_used
; CHECK:         resume

; Only the entry points themselves are counted.
declare i8* @other_alloc(i64, i64)
define i8* @not_an_entry_point(i64 %n) {
  %p = call i8* @other_alloc(i64 %n, i64 8)
  ret i8* %p
}
; CHECK-LABEL: define i8* @not_an_entry_point(
; CHECK-NOT:     atomicrmw
; CHECK:         ret i8* %p
