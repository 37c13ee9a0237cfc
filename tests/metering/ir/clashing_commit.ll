; A __commit_tls of another signature is refused.
; RUN: not opt -load-pass-plugin=%plugin '-passes=velk-metering' -disable-output %s 2>&1 | FileCheck %s

declare i32 @__commit_tls(i32)

define void @metered() {
  ret void
}
; CHECK: error: velk-metering: '__commit_tls' is already declared, but not as void __commit_tls(void)
