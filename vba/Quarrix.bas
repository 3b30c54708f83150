Attribute VB_Name = "Quarrix"
' Quarrix for Excel and other VBA hosts: DLL_ROUT12 (Quarrix1_2.dll) and
' DLL_ROUT (Quarrix1_3.dll).
'
' Use the DLL of Office's bitness: 32-bit Office loads the 32-bit DLLs
' (stdcall, as Declare expects), 64-bit Office the 64-bit ones.  Put the
' DLLs beside the workbook or on the PATH, or write their full path in Lib.
'
' Every argument is passed by reference.  The component arrays are passed
' as their first element, A(1), so declare them with 101 elements
' (Dim A(1 To 101) As Double): the routines take components 1..N from
' there.  Long is the 32-bit integer of both Office bitnesses.
'
' An index error (N > 101; for DLL_ROUT also M > 20, or M >= 0 with K1 or
' K2 outside 1..101) leaves RES unchanged.

#If VBA7 Then
Public Declare PtrSafe Sub DLL_ROUT12 Lib "Quarrix1_2.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef SPARE As Double, ByRef RES As Double)
Public Declare PtrSafe Sub DLL_ROUT Lib "Quarrix1_3.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef RES As Double)
#Else
Public Declare Sub DLL_ROUT12 Lib "Quarrix1_2.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef SPARE As Double, ByRef RES As Double)
Public Declare Sub DLL_ROUT Lib "Quarrix1_3.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef RES As Double)
#End If

' The README's example: three components; RES12 = 0.39964211948571920 and
' RES = 24.626541272352096.
Public Sub QuarrixExample()
    Dim A(1 To 101) As Double, B(1 To 101) As Double, C(1 To 101) As Double
    Dim N As Long, M As Long, K1 As Long, K2 As Long
    Dim W As Double, X As Double, SPARE As Double, RES12 As Double, RES As Double
    A(1) = 1#: B(1) = 1#: C(1) = 1#
    A(2) = 25#: B(2) = 1#: C(2) = 1#
    A(3) = 0.5: B(3) = 0.8: C(3) = 2#
    N = 3: M = 8: K1 = 1: K2 = 3: W = 1.5: X = 2#
    DLL_ROUT12 N, A(1), B(1), C(1), X, SPARE, RES12
    DLL_ROUT N, A(1), B(1), C(1), W, X, M, K1, K2, RES
    Debug.Print "DLL_ROUT12 = "; RES12
    Debug.Print "DLL_ROUT = "; RES
End Sub
