; The memory-only coverage of the unmetered twin: the counters' updates before
; each allocation call, exactly as in the metered build, and nothing else: no
; block step, no flush, no commit.
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering<memory-only>,verify' -S %s | FileCheck %s

declare i8* @velk_alloc(i64, i64)
declare void @velk_dealloc(i8*, i64, i64)

define i64 @sum_in_buffer(i64 %n) {
entry:
  %p = call i8* @velk_alloc(i64 %n, i64 8)
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %next, %loop ]
  %next = add i64 %i, 1
  %done = icmp eq i64 %next, %n
  br i1 %done, label %exit, label %loop
exit:
  call void @velk_dealloc(i8* %p, i64 %n, i64 8)
  ret i64 %next
}
; CHECK-NOT:     __thread_local
; CHECK-LABEL: define i64 @sum_in_buffer(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    [[BEFORE:%.*]] = atomicrmw add i64* @__curr_memory_usage, i64 %n monotonic, align 8
; CHECK-NEXT:    atomicrmw add i64* @__total_memory_usage, i64 %n monotonic, align 8
; CHECK-NEXT:    atomicrmw max i64* @__max_memory_usage, i64 [[BEFORE]] monotonic, align 8
; CHECK-NEXT:    %p = call i8* @velk_alloc(i64 %n, i64 8)
; CHECK-NEXT:    br label %loop
; CHECK:       loop:
; CHECK-NEXT:    %i = phi
; CHECK-NEXT:    %next = add i64 %i, 1
; CHECK:       exit:
; CHECK-NEXT:    [[RELEASED:%.*]] = sub i64 0, %n
; CHECK-NEXT:    atomicrmw add i64* @__curr_memory_usage, i64 [[RELEASED]] monotonic, align 8
; CHECK-NEXT:    call void @velk_dealloc(i8* %p, i64 %n, i64 8)
; CHECK-NEXT:    ret i64 %next
; CHECK-NOT:     __commit_tls
