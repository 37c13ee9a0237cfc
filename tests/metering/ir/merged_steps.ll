; A block entered only by unconditional branches from call-free blocks is
; charged by the steps of those predecessors; with every-block placement each
; block keeps its own step.
; RUN: passes=velk-metering,verify prefix=CHECK
; RUN: passes=velk-metering<every-block>,verify prefix=EVERY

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
; The join's charge (1) rides on each arm: 2 + 1 and 3 + 1.
; CHECK-LABEL: define i64 @diamond(
; CHECK:       then:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 3
; CHECK:       else:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 4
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
; entry (1) takes first (2) and second (2); loop (2) stays, since latch jumps
; back to it; loop takes latch (2).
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
