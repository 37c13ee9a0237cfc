; Several blocks and loops: every counted block steps the local accumulators
; on entry, except the header of a call-free loop with an induction variable,
; which is charged at the loop's exits for all its runs; the returns flush and
; commit.
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering,verify' -S %s | FileCheck %s
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering,function(sroa,early-cse,instcombine),verify' -S %s | FileCheck %s --check-prefix=CLEAN

define i64 @sum_of_squares(i64 %n) {
entry:
  %empty = icmp sle i64 %n, 0
  br i1 %empty, label %done, label %loop

loop:
  %i = phi i64 [ 0, %entry ], [ %next, %loop ]
  %acc = phi i64 [ 0, %entry ], [ %acc.next, %loop ]
  %square = mul i64 %i, %i
  %acc.next = add i64 %acc, %square
  %next = add i64 %i, 1
  %more = icmp slt i64 %next, %n
  br i1 %more, label %loop, label %scale

scale:
  %scaled = mul i64 %acc.next, 3
  br label %done

done:
  %result = phi i64 [ 0, %entry ], [ %scaled, %scale ]
  ret i64 %result
}

; The accumulators come first, start at zero, and the entry block's own step
; (icmp + br: charge 2) follows them.
; CHECK-LABEL: define i64 @sum_of_squares(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %velk.fuel.acc = alloca i64
; CHECK-NEXT:    %velk.sig.acc = alloca i64
; CHECK-NEXT:    store i64 0, i64* %velk.fuel.acc
; CHECK-NEXT:    store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    [[F:%.*]] = load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    [[F2:%.*]] = add i64 [[F]], 2
; CHECK-NEXT:    store i64 [[F2]], i64* %velk.fuel.acc
; CHECK-NEXT:    [[S:%.*]] = load i64, i64* %velk.sig.acc
; CHECK-NEXT:    [[S2:%.*]] = xor i64 [[S]], {{-?[1-9][0-9]*}}
; CHECK-NEXT:    store i64 [[S2]], i64* %velk.sig.acc
; CHECK-NEXT:    %empty = icmp sle i64 %n, 0

; The loop body is left exactly as it was.
; CHECK:       loop:
; CHECK-NEXT:    %i = phi
; CHECK-NEXT:    %acc = phi
; CHECK-NEXT:    %square = mul
; CHECK-NEXT:    %acc.next = add
; CHECK-NEXT:    %next = add
; CHECK-NEXT:    %more = icmp
; CHECK-NEXT:    br i1 %more, label %loop, label %scale

; Its exit (a block of its own here) takes its own step (charge 2), then adds
; charge 5 per run of the loop and the loop block's constant when the run
; count is odd.
; CHECK:       scale:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
; CHECK-NEXT:    store
; CHECK-NEXT:    load
; CHECK-NEXT:    xor
; CHECK-NEXT:    store
; CHECK-NEXT:    [[STEPS:%.*]] = sub i64 %i, 0
; CHECK-NEXT:    %velk.loop.runs = add i64 [[STEPS]], 1
; CHECK-NEXT:    [[F:%.*]] = load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    [[CHARGE:%.*]] = mul i64 %velk.loop.runs, 5
; CHECK-NEXT:    [[F2:%.*]] = add i64 [[F]], [[CHARGE]]
; CHECK-NEXT:    store i64 [[F2]], i64* %velk.fuel.acc
; CHECK-NEXT:    [[ODD:%.*]] = and i64 %velk.loop.runs, 1
; CHECK-NEXT:    [[S:%.*]] = load i64, i64* %velk.sig.acc
; CHECK-NEXT:    [[CONSTANT:%.*]] = mul i64 [[ODD]], {{-?[1-9][0-9]*}}
; CHECK-NEXT:    [[S2:%.*]] = xor i64 [[S]], [[CONSTANT]]
; CHECK-NEXT:    store i64 [[S2]], i64* %velk.sig.acc
; CHECK-NEXT:    %scaled = mul
; CHECK-NOT:     @__thread_local
; CHECK:         br label %done

; Only a PHI and the return: nothing to charge, but the accumulated charges are
; flushed and committed.
; CHECK:       done:
; CHECK-NEXT:    %result = phi
; CHECK-NEXT:    [[FUEL:%velk.fuel.*]] = load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    [[TF:%.*]] = load i64, i64* @__thread_local_fuel_used
; CHECK-NEXT:    [[TF2:%.*]] = add i64 [[TF]], [[FUEL]]
; CHECK-NEXT:    store i64 [[TF2]], i64* @__thread_local_fuel_used
; CHECK-NEXT:    [[SIG:%velk.sig.*]] = load i64, i64* %velk.sig.acc
; CHECK-NEXT:    [[TS:%.*]] = load i64, i64* @__thread_local_runtime_signature
; CHECK-NEXT:    [[TS2:%.*]] = xor i64 [[TS]], [[SIG]]
; CHECK-NEXT:    store i64 [[TS2]], i64* @__thread_local_runtime_signature
; CHECK-NEXT:    store i64 0, i64* %velk.fuel.acc
; CHECK-NEXT:    store i64 0, i64* %velk.sig.acc
; CHECK-NEXT:    call void @__commit_tls()
; CHECK-NEXT:    ret i64 %result

; After the clean-up passes the accumulators are registers and the loop body
; carries no metering at all.
; CLEAN-LABEL: define i64 @sum_of_squares(
; CLEAN-NOT:     alloca
; CLEAN:       loop:
; CLEAN-NEXT:    %i = phi
; CLEAN-NEXT:    %acc = phi
; CLEAN-NEXT:    %square = mul
; CLEAN-NEXT:    %acc.next = add
; CLEAN-NEXT:    %next = add
; CLEAN-NEXT:    %more = icmp
; CLEAN-NEXT:    br i1 %more
; CLEAN:       done:
; CLEAN-NOT:     alloca
; CLEAN:         load i64, i64* @__thread_local_fuel_used
; CLEAN:         store i64 {{%.*}}, i64* @__thread_local_runtime_signature
; CLEAN-NEXT:    call void @__commit_tls()
; CLEAN-NEXT:    ret i64 %result

; A step of -2 and an exit shared with the path that skips the loop: the exit
; edge gets a block of its own to hold the charge.
define i64 @count_down_by_two(i64 %n) {
entry:
  %empty = icmp sle i64 %n, 0
  br i1 %empty, label %done, label %loop
loop:
  %i = phi i64 [ %n, %entry ], [ %i.next, %loop ]
  %i.next = add i64 %i, -2
  %more = icmp sgt i64 %i.next, 0
  br i1 %more, label %loop, label %done
done:
  ret i64 0
}
; CHECK-LABEL: define i64 @count_down_by_two(
; CHECK:       loop:
; CHECK-NOT:     %velk.
; CHECK:         br i1 %more, label %loop, label %[[EXIT:.*]]
; CHECK:       [[EXIT]]:
; CHECK-NEXT:    [[DIFFERENCE:%.*]] = sub i64 %i, %n
; CHECK-NEXT:    [[HALVED:%.*]] = lshr i64 [[DIFFERENCE]], 1
; CHECK-NEXT:    [[SCALED:%.*]] = mul i64 [[HALVED]],
; CHECK-NEXT:    [[STEPS:%.*]] = and i64 [[SCALED]],
; CHECK-NEXT:    %velk.loop.runs = add i64 [[STEPS]], 1
; CHECK:         mul i64 %velk.loop.runs, 3
; CHECK:         br label %done

; No induction variable (a pointer chase) or a call in the loop: the loop
; block steps the accumulators on every iteration.
declare void @visit(i64*)

define void @chase(i64** %head) {
entry:
  br label %loop
loop:
  %node = phi i64** [ %head, %entry ], [ %link, %loop ]
  %next = load i64*, i64** %node
  %link = bitcast i64* %next to i64**
  %end = icmp eq i64* %next, null
  br i1 %end, label %done, label %loop
done:
  ret void
}
; CHECK-LABEL: define void @chase(
; CHECK:       loop:
; CHECK-NEXT:    %node = phi
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 4

define void @loop_with_call(i64* %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @visit(i64* %p)
  %i.next = add i64 %i, 1
  %more = icmp slt i64 %i.next, %n
  br i1 %more, label %loop, label %done
done:
  ret void
}
; CHECK-LABEL: define void @loop_with_call(
; CHECK:       loop:
; CHECK-NEXT:    %i = phi
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 3
; CHECK:         store i64 {{%.*}}, i64* @__thread_local_fuel_used
; CHECK:         call void @visit(
