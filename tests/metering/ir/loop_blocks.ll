; Several blocks and a loop: every counted block steps the local accumulators
; on entry, the loop itself touches no thread-local state, and the single
; return flushes and commits.
; RUN: passes=velk-metering,verify prefix=CHECK
; RUN: passes=velk-metering,function(sroa,early-cse,instcombine),verify prefix=CLEAN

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

; The step goes after the PHIs; five counted instructions, no thread-local
; access anywhere in the loop.
; CHECK:       loop:
; CHECK-NEXT:    %i = phi
; CHECK-NEXT:    %acc = phi
; CHECK-NEXT:    [[F:%.*]] = load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    [[F2:%.*]] = add i64 [[F]], 5
; CHECK-NEXT:    store i64 [[F2]], i64* %velk.fuel.acc
; CHECK-NEXT:    [[S:%.*]] = load i64, i64* %velk.sig.acc
; CHECK-NEXT:    [[S2:%.*]] = xor i64 [[S]], {{-?[1-9][0-9]*}}
; CHECK-NEXT:    store i64 [[S2]], i64* %velk.sig.acc
; CHECK-NEXT:    %square = mul
; CHECK-NOT:     @__thread_local
; CHECK:         br i1 %more, label %loop, label %scale

; CHECK:       scale:
; CHECK-NEXT:    load i64, i64* %velk.fuel.acc
; CHECK-NEXT:    add i64 {{%.*}}, 2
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

; After the clean-up passes the accumulators are registers: the loop carries
; them in PHIs and adds/xors constants, memory is touched only at the exit.
; CLEAN-LABEL: define i64 @sum_of_squares(
; CLEAN-NOT:     alloca
; CLEAN:       loop:
; CLEAN-NOT:     @__thread_local
; CLEAN:         add i64 {{%.*}}, 5
; CLEAN-NOT:     @__thread_local
; CLEAN:         xor i64 {{%.*}}, {{-?[1-9][0-9]*}}
; CLEAN-NOT:     @__thread_local
; CLEAN:         br i1 %more
; CLEAN:       done:
; CLEAN-NOT:     alloca
; CLEAN:         load i64, i64* @__thread_local_fuel_used
; CLEAN:         store i64 {{%.*}}, i64* @__thread_local_runtime_signature
; CLEAN-NEXT:    call void @__commit_tls()
; CLEAN-NEXT:    ret i64 %result
