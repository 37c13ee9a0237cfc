; A counter declared with a type the runtime does not have is refused rather
; than instrumented against.
; RUN: not opt -load-pass-plugin=%plugin '-passes=velk-metering' -disable-output %s 2>&1 | FileCheck %s

@__thread_local_fuel_used = external thread_local global i32

define void @metered(i32 %x) {
  %y = add i32 %x, 1
  ret void
}
; CHECK: error: velk-metering: '__thread_local_fuel_used' is already declared, but not as a 64-bit integer variable
