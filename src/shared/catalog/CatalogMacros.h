// Expansion helpers for the catalog rows: apply a macro to each (Dir, Kind, Name) tuple.
// TAVO_LIST_n joins the results with commas (parameter lists); TAVO_EACH_n juxtaposes them
// (statements). n is the row's parameter count.
#pragma once
// clang-format off
#define TAVO_LIST_0(F, ...)
// Each argument a1..an is a parenthesized tuple, so "F a1" becomes the call F(Dir, Kind, Name);
// the variadic zero case accepts and discards whatever trailing arguments a row with no parameters
// passes.
#define TAVO_EACH_0(F, ...)
// With one tuple the list and each forms coincide, because there is nothing to join.
#define TAVO_LIST_1(F, a1) F a1
#define TAVO_EACH_1(F, a1) F a1
// Example: TAVO_LIST_2(F, (In, String, A), (Out, Integer, B)) gives F(In, String, A), F(Out,
// Integer, B).
#define TAVO_LIST_2(F, a1, a2) F a1, F a2
// The same pair without the comma gives F(In, String, A) F(Out, Integer, B); F must end in its own
// separator, as TAVO_PARAM_INFO does with its trailing comma, for the result to form a list.
#define TAVO_EACH_2(F, a1, a2) F a1 F a2
// n must equal the number of tuples exactly: TAVO_LIST_3 given two tuples is a preprocessor
// argument-count error, not a shorter list.
#define TAVO_LIST_3(F, a1, a2, a3) F a1, F a2, F a3
#define TAVO_EACH_3(F, a1, a2, a3) F a1 F a2 F a3
#define TAVO_LIST_4(F, a1, a2, a3, a4) F a1, F a2, F a3, F a4
#define TAVO_EACH_4(F, a1, a2, a3, a4) F a1 F a2 F a3 F a4
// Arguments get no parentheses of their own here; the tuple's parentheses supply the call, so a
// bare name as an argument would expand to F followed by that name rather than a call.
#define TAVO_LIST_5(F, a1, a2, a3, a4, a5) F a1, F a2, F a3, F a4, F a5
#define TAVO_EACH_5(F, a1, a2, a3, a4, a5) F a1 F a2 F a3 F a4 F a5
#define TAVO_LIST_6(F, a1, a2, a3, a4, a5, a6) F a1, F a2, F a3, F a4, F a5, F a6
#define TAVO_EACH_6(F, a1, a2, a3, a4, a5, a6) F a1 F a2 F a3 F a4 F a5 F a6
#define TAVO_LIST_7(F, a1, a2, a3, a4, a5, a6, a7) F a1, F a2, F a3, F a4, F a5, F a6, F a7
#define TAVO_EACH_7(F, a1, a2, a3, a4, a5, a6, a7) F a1 F a2 F a3 F a4 F a5 F a6 F a7
#define TAVO_LIST_8(F, a1, a2, a3, a4, a5, a6, a7, a8) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8
// Each count n has both forms with identical parameters, so the same catalog row expands under
// either one.
#define TAVO_EACH_8(F, a1, a2, a3, a4, a5, a6, a7, a8) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8
#define TAVO_LIST_9(F, a1, a2, a3, a4, a5, a6, a7, a8, a9) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9
#define TAVO_EACH_9(F, a1, a2, a3, a4, a5, a6, a7, a8, a9) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9
#define TAVO_LIST_10(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10
#define TAVO_EACH_10(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10
#define TAVO_LIST_11(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10, F a11
#define TAVO_EACH_11(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10 F a11
#define TAVO_LIST_12(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10, F a11, F a12
#define TAVO_EACH_12(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10 F a11 F a12
#define TAVO_LIST_13(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10, F a11, F a12, F a13
#define TAVO_EACH_13(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10 F a11 F a12 F a13
#define TAVO_LIST_14(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10, F a11, F a12, F a13, F a14
#define TAVO_EACH_14(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10 F a11 F a12 F a13 F a14
#define TAVO_LIST_15(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10, F a11, F a12, F a13, F a14, F a15
#define TAVO_EACH_15(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10 F a11 F a12 F a13 F a14 F a15
#define TAVO_LIST_16(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10, F a11, F a12, F a13, F a14, F a15, F a16
#define TAVO_EACH_16(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10 F a11 F a12 F a13 F a14 F a15 F a16
#define TAVO_LIST_17(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17) F a1, F a2, F a3, F a4, F a5, F a6, F a7, F a8, F a9, F a10, F a11, F a12, F a13, F a14, F a15, F a16, F a17
// Seventeen is the largest count defined; a row with more parameters names a TAVO_EACH_n or
// TAVO_LIST_n that does not exist and fails to expand.
#define TAVO_EACH_17(F, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17) F a1 F a2 F a3 F a4 F a5 F a6 F a7 F a8 F a9 F a10 F a11 F a12 F a13 F a14 F a15 F a16 F a17
// clang-format on
