; Declarations the module already has are taken over (and the counters forced
; to hidden general-dynamic TLS); the runtime, unmetered helpers, atomic
; helpers and load-time stubs are left alone.
; RUN: opt -load-pass-plugin=%plugin '-passes=velk-metering,verify' -S %s | FileCheck %s

@__thread_local_fuel_used = external thread_local(initialexec) global i64
@__thread_local_runtime_signature = external thread_local global i64
@llvm.global_ctors = appending global [1 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 65535, void ()* @_GLOBAL__sub_I_unit, i8* null }]
@global_counter = global i64 0

declare void @__commit_tls()

; CHECK:     @__thread_local_fuel_used = external hidden thread_local global i64
; CHECK:     @__thread_local_runtime_signature = external hidden thread_local global i64
; CHECK-NOT: @__thread_local_fuel_used.
; CHECK-NOT: @__commit_tls.
; CHECK:     declare hidden void @__commit_tls() #[[COMMIT_ATTRS:[0-9]+]]

define internal void @__cxx_global_var_init() {
  store i64 7, i64* @global_counter
  ret void
}

define void @_GLOBAL__sub_I_unit() {
  %v = load i64, i64* @global_counter
  call void @__cxx_global_var_init()
  ret void
}

define void @__check_fuel(i64 %amount) {
  %left = atomicrmw sub i64* @global_counter, i64 %amount monotonic
  ret void
}

define i64 @__velk_unmetered_peek() {
  %v = load i64, i64* @__thread_local_fuel_used
  ret i64 %v
}

define i32 @__aarch64_cas4_relax(i32 %expected, i32 %desired, i32* %p) {
  %pair = cmpxchg i32* %p, i32 %expected, i32 %desired monotonic monotonic
  %old = extractvalue { i32, i1 } %pair, 0
  ret i32 %old
}

define i64 @metered(i64 %x) {
  %y = add i64 %x, 1
  ret i64 %y
}

; CHECK-LABEL: define internal void @__cxx_global_var_init()
; CHECK-NEXT:    store i64 7
; CHECK-NEXT:    ret void
; CHECK-LABEL: define void @_GLOBAL__sub_I_unit()
; CHECK-NEXT:    load i64, i64* @global_counter
; CHECK-NEXT:    call void @__cxx_global_var_init()
; CHECK-NEXT:    ret void
; CHECK-LABEL: define void @__check_fuel(
; CHECK-NEXT:    atomicrmw sub
; CHECK-NEXT:    ret void
; CHECK-LABEL: define i64 @__velk_unmetered_peek()
; CHECK-NEXT:    load i64, i64* @__thread_local_fuel_used
; CHECK-NEXT:    ret i64
; CHECK-LABEL: define i32 @__aarch64_cas4_relax(
; CHECK-NEXT:    cmpxchg
; CHECK-NEXT:    extractvalue
; CHECK-NEXT:    ret i32
; CHECK-LABEL: define i64 @metered(
; CHECK:         add i64 {{%.*}}, 1
; CHECK:         call void @__commit_tls()
; CHECK-NEXT:    ret i64 %y
; CHECK:     attributes #[[COMMIT_ATTRS]] = { nounwind }
