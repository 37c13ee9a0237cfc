; Blocks whose steps can ride on another block's: a block that runs exactly as
; often as a dominating block, with no call between (here the join into the
; branch, a loop's latch into its header), or whose predecessors all jump to
; it unconditionally without calling. With every-block placement each block
; keeps its own step.
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering,verify' -S %s | FileCheck %s
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering<every-block>,verify' -S %s | FileCheck %s --check-prefix=EVERY

declare void @callee()

define i64 @diamond(i1 %c, i64 %x) {
entry:
  br i1 %c, label %then, label %else
then:
  %a = add i64 %x, 1
  br label %join
else:
  %b = mul i64 %x, 3
  %b2 = add i64 %b, 7
  br label %join
join:
  %v = phi i64 [ %a, %then ], [ %b2, %else ]
  %w = xor i64 %v, 5
  ret i64 %w
}
; The join's charge (1) rides on the branch's (1).
; CHECK-LABEL: define i64 @diamond(
; CHECK:         add i64 {{%.*}}, 2
; CHECK:       then:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
; CHECK:       else:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 3
; CHECK:       join:
; CHECK-NEXT:    %v = phi
; CHECK-NEXT:    %w = xor
; CHECK-NEXT:    %velk.fuel = load i64, i64* %velk.fuel.acc
; EVERY-LABEL: define i64 @diamond(
; EVERY:       then:
; EVERY-NEXT:    load i64, i64* %velk.fuel.acc
; EVERY-NEXT:    add i64 {{%.*}}, 2
; EVERY:       else:
; EVERY-NEXT:    load i64, i64* %velk.fuel.acc
; EVERY-NEXT:    add i64 {{%.*}}, 3
; EVERY:       join:
; EVERY-NEXT:    %v = phi
; EVERY-NEXT:    load i64, i64* %velk.fuel.acc
; EVERY-NEXT:    add i64 {{%.*}}, 1

; An arm that calls would flush the join's charge before the join is entered:
; the join keeps its step.
define i64 @join_after_call(i1 %c, i64 %x) {
entry:
  br i1 %c, label %calls, label %plain
calls:
  call void @callee()
  br label %join
plain:
  %p = add i64 %x, 1
  br label %join
join:
  %w = xor i64 %x, 5
  ret i64 %w
}
; CHECK-LABEL: define i64 @join_after_call(
; CHECK:       plain:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
; CHECK:       join:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 1

; Steps move along chains of such blocks, but never around a loop.
define void @chain_into_loop(i64 %n) {
entry:
  br label %first
first:
  %a = add i64 %n, 1
  br label %second
second:
  %b = add i64 %a, 1
  br label %loop
loop:
  %i = phi i64 [ 0, %second ], [ %i.next, %latch ]
  %i.next = add i64 %i, 1
  br label %latch
latch:
  %more = icmp slt i64 %i.next, %n
  br i1 %more, label %loop, label %done
done:
  ret void
}
; entry (1) takes first (2) and second (2); the loop's header (2) takes its
; latch (2), which it dominates and which post-dominates it.
; CHECK-LABEL: define void @chain_into_loop(
; CHECK:         add i64 {{%.*}}, 5
; CHECK:       first:
; CHECK-NEXT:    %a = add
; CHECK:       second:
; CHECK-NEXT:    %b = add
; CHECK:       loop:
; CHECK-NEXT:    %i = phi
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 4
; CHECK:       latch:
; CHECK-NEXT:    %more = icmp
; EVERY-LABEL: define void @chain_into_loop(
; EVERY:       latch:
; EVERY-NEXT:    load i64, i64* %velk.fuel.acc
; EVERY-NEXT:    add i64 {{%.*}}, 2

; A loop whose body usually goes straight to the latch: the header takes the
; latch, the rare block keeps its own step, and the inner loop (charged at its
; exit) is never taken by a block outside it.
define void @rare_branch(i8* %counts, i64 %n) {
entry:
  br label %header
header:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %slot = getelementptr i8, i8* %counts, i64 %i
  %old = load i8, i8* %slot
  %new = add i8 %old, -1
  store i8 %new, i8* %slot
  %zero = icmp eq i8 %new, 0
  br i1 %zero, label %rare, label %latch
rare:
  store i8 9, i8* %slot
  br label %inner
inner:
  %j = phi i64 [ 0, %rare ], [ %j.next, %inner ]
  %j.next = add i64 %j, 1
  %inner.more = icmp slt i64 %j.next, %i
  br i1 %inner.more, label %inner, label %latch
latch:
  %i.next = add i64 %i, 1
  %more = icmp slt i64 %i.next, %n
  br i1 %more, label %header, label %done
done:
  ret void
}
; CHECK-LABEL: define void @rare_branch(
; CHECK:       header:
; CHECK-NEXT:    %i = phi
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 9
; CHECK:       rare:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
; CHECK:       inner:
; CHECK-NEXT:    %j = phi
; CHECK-NEXT:    %j.next = add
; CHECK:         mul i64 %velk.loop.runs{{[0-9]*}}, 3
; CHECK:       latch:
; CHECK-NEXT:    %i.next = add

; Two ways round the loop: the second latch skips %tail, so %tail runs less
; often than the header and keeps its own step, although every way out of the
; loop passes it.
define void @two_latches(i1 %c, i1 %d) {
entry:
  br label %header
header:
  %h = add i64 0, 1
  br i1 %c, label %skip, label %tail
skip:
  %s = add i64 0, 2
  br label %header
tail:
  %t = add i64 0, 3
  br i1 %d, label %header, label %done
done:
  ret void
}
; CHECK-LABEL: define void @two_latches(
; CHECK:       header:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
; CHECK:       tail:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2

; A cycle with two entries is no loop to the loop analysis, which would
; otherwise see %cycle run once per %entry: in such a function no block is
; merged into a dominator.
define void @irreducible(i1 %c, i1 %d) {
entry:
  %e = add i64 0, 1
  br i1 %c, label %cycle, label %other
other:
  %o = add i64 0, 1
  br label %cycle
cycle:
  %x = add i64 0, 1
  br i1 %d, label %other, label %done
done:
  ret void
}
; CHECK-LABEL: define void @irreducible(
; CHECK:       cycle:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
