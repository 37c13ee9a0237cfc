; A __commit_tls of another signature is refused.
; RUN: passes=velk-metering prefix=CHECK expect=fail

declare i32 @__commit_tls(i32)

define void @metered() {
  ret void
}
; CHECK: velk-metering: '__commit_tls' is already declared, but not as void __commit_tls(void)
