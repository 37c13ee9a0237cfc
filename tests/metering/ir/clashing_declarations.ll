; A counter declared with a type the runtime does not have is refused rather
; than instrumented against.
; RUN: passes=velk-metering prefix=CHECK expect=fail

@__thread_local_fuel_used = external thread_local global i32

define void @metered(i32 %x) {
  %y = add i32 %x, 1
  ret void
}
; CHECK: velk-metering: '__thread_local_fuel_used' is already declared, but not as a 64-bit integer variable
