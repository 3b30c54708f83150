Attribute VB_Name = "Quarrix"
' Quarrix for Excel and other VBA hosts: DLL_ROUT12 (Quarrix1_2.dll) and
' DLL_ROUT (Quarrix1_3.dll), as worksheet functions and as Subs for macros.
'
' Where the DLLs are: Windows does not look beside the workbook, so this
' module loads them itself, once per session, before the first call: from
' QUARRIX_DLL_FOLDER when it is set, else from the folder x86 (32-bit
' Office) or x64 (64-bit Office) beside this workbook, as the release
' archives lay them out.  When that fails a message box says what was tried.
'
' In a cell:
'   =QUARRIX_ROUT12(A2:C4, X)              components one per row (A, B, C)
'   =QUARRIX_ROUT(A2:C4, W, X, M, K1, K2)
'   =QUARRIX_MATH_ROUT12(A2:C4, X)         the mathematics RES stands for
'   =QUARRIX_MATH_ROUT(A2:C4, W, X, M, K1, K2)
' The QUARRIX_MATH_ functions (Quarrix_math.dll, beside the other two) give
' the value of the same formulas with exact Bessel functions, which RES can
' be far from; with TRUE as a last argument they give instead the bound on
' that value's relative error (never below the true error; at most 1e-14
' unless the value cannot be settled to it).  #NUM! where not even the
' value's magnitude is known or the mathematics has no real value.
' A cell that is not a number gives #VALUE!; an index the routines cannot
' hold (more than 101 components, M outside -1..20, K1 or K2 outside the
' components given) or a result that is not finite gives #NUM!.
'
' From a macro: the Subs DLL_ROUT12 and DLL_ROUT take every argument by
' reference and each component array as its first element, A(LBound(A)),
' whatever the array's lower bound: declare the arrays with 101 elements
' (Dim A(1 To 101) As Double or Dim A(0 To 100) As Double).  Long is the
' 32-bit integer of both Office bitnesses.  Call QuarrixLoad first.  An
' index error leaves RES unchanged.
Option Explicit

' A folder holding Quarrix1_2.dll and Quarrix1_3.dll of Office's bitness,
' ending in "\"; empty: the x86 or x64 folder beside this workbook.
Public Const QUARRIX_DLL_FOLDER As String = ""

' What RES holds before a call; still there afterwards means the routine
' reported an index error and wrote nothing.
Private Const QUARRIX_UNWRITTEN As Double = -1.79769313486231E+308

' The limits of quarrix_limits.h: components 1..101, orders 0..20.
Private Const QUARRIX_MAX_COMPONENTS As Long = 101
Private Const QUARRIX_MAX_ORDER As Long = 20

#If VBA7 Then
Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal lpLibFileName As LongPtr) As LongPtr
Private Declare PtrSafe Function GetLastError Lib "kernel32" () As Long
Private Declare PtrSafe Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (ByRef Destination As Any, ByRef Source As Any, ByVal Length As LongPtr)
Public Declare PtrSafe Sub DLL_ROUT12 Lib "Quarrix1_2.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef SPARE As Double, ByRef RES As Double)
Public Declare PtrSafe Sub DLL_ROUT Lib "Quarrix1_3.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef RES As Double)
Private Declare PtrSafe Function quarrix_math_by_reference_rout12 Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare PtrSafe Function quarrix_math_by_reference_rout Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
#Else
Private Declare Function LoadLibraryW Lib "kernel32" (ByVal lpLibFileName As Long) As Long
Private Declare Function GetLastError Lib "kernel32" () As Long
Private Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (ByRef Destination As Any, ByRef Source As Any, ByVal Length As Long)
Public Declare Sub DLL_ROUT12 Lib "Quarrix1_2.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef SPARE As Double, ByRef RES As Double)
Public Declare Sub DLL_ROUT Lib "Quarrix1_3.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef RES As Double)
Private Declare Function quarrix_math_by_reference_rout12 Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare Function quarrix_math_by_reference_rout Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
#End If

Private quarrix_loaded As Boolean
Private quarrix_failed As Boolean
Private quarrix_math_loaded As Boolean
Private quarrix_math_failed As Boolean

' The folder the DLLs are loaded from.
Public Function QuarrixDllFolder() As String
    If QUARRIX_DLL_FOLDER <> "" Then
        QuarrixDllFolder = QUARRIX_DLL_FOLDER
        Exit Function
    End If
#If Win64 Then
    QuarrixDllFolder = ThisWorkbook.Path & "\x64\"
#Else
    QuarrixDllFolder = ThisWorkbook.Path & "\x86\"
#End If
End Function

' Loads both DLLs by full path once per session, so that the Declare
' statements, which name them by file name, find them loaded.  False (and
' one message box per session) when either cannot be loaded.
Public Function QuarrixLoad() As Boolean
    Dim folder As String, tried As String, name As Variant
    If quarrix_loaded Then
        QuarrixLoad = True
        Exit Function
    End If
    folder = QuarrixDllFolder()
    For Each name In Array("Quarrix1_2.dll", "Quarrix1_3.dll")
        If LoadLibraryW(StrPtr(folder & name)) = 0 Then
            tried = tried & vbCrLf & folder & name & " (Windows error " & GetLastError() & ")"
        End If
    Next name
    If tried = "" Then
        quarrix_loaded = True
    ElseIf Not quarrix_failed Then
        quarrix_failed = True
        MsgBox "Quarrix could not load its DLLs:" & tried & vbCrLf & vbCrLf & _
               "Put the folder x86 (32-bit Office) or x64 (64-bit Office) of the release archive beside " & _
               "this workbook, or set QUARRIX_DLL_FOLDER in the module Quarrix.", vbExclamation, "Quarrix"
    End If
    QuarrixLoad = quarrix_loaded
End Function

' Loads Quarrix_math.dll by full path once per session, from the folder the
' other two come from.  False (and one message box per session) when it
' cannot be loaded; the other functions do not need it.
Public Function QuarrixLoadMath() As Boolean
    Dim path As String
    If quarrix_math_loaded Then
        QuarrixLoadMath = True
        Exit Function
    End If
    path = QuarrixDllFolder() & "Quarrix_math.dll"
    If LoadLibraryW(StrPtr(path)) <> 0 Then
        quarrix_math_loaded = True
    ElseIf Not quarrix_math_failed Then
        quarrix_math_failed = True
        MsgBox "Quarrix could not load " & path & " (Windows error " & GetLastError() & ")." & vbCrLf & vbCrLf & _
               "The QUARRIX_MATH_ functions need it beside Quarrix1_2.dll and Quarrix1_3.dll.", vbExclamation, _
               "Quarrix"
    End If
    QuarrixLoadMath = quarrix_math_loaded
End Function

' Whether V is an infinity or a NaN: its exponent bits all ones.
Private Function IsNonFinite(ByVal V As Double) As Boolean
    Dim words(0 To 1) As Long
    CopyMemory words(0), V, 8
    IsNonFinite = (words(1) And &H7FF00000) = &H7FF00000
End Function

' A cell's number, or False when the cell is empty, text, a truth value or
' an error.
Private Function CellNumber(ByVal cell As Variant, ByRef value As Double) As Boolean
    Select Case VarType(cell)
    Case vbDouble, vbSingle, vbInteger, vbLong, vbCurrency, vbDecimal
        value = CDbl(cell)
        CellNumber = True
    Case Else
        CellNumber = False
    End Select
End Function

' The components of a range (or array) of three columns, one per row, in
' Double arrays of 101 elements: 0 on success, else the worksheet error.
Private Function ReadComponents(ByVal components As Variant, ByRef N As Long, ByRef A() As Double, _
                                ByRef B() As Double, ByRef C() As Double) As Variant
    Dim cells As Variant, row As Long, first As Long
    ReadComponents = 0
    If TypeName(components) = "Range" Then cells = components.Value Else cells = components
    If Not IsArray(cells) Then
        ReadComponents = CVErr(xlErrValue)
        Exit Function
    End If
    If UBound(cells, 2) - LBound(cells, 2) + 1 <> 3 Then
        ReadComponents = CVErr(xlErrValue)
        Exit Function
    End If
    N = UBound(cells, 1) - LBound(cells, 1) + 1
    If N > QUARRIX_MAX_COMPONENTS Then
        ReadComponents = CVErr(xlErrNum)
        Exit Function
    End If
    first = LBound(cells, 1)
    For row = 0 To N - 1
        If Not (CellNumber(cells(first + row, LBound(cells, 2)), A(row)) And _
                CellNumber(cells(first + row, LBound(cells, 2) + 1), B(row)) And _
                CellNumber(cells(first + row, LBound(cells, 2) + 2), C(row))) Then
            ReadComponents = CVErr(xlErrValue)
            Exit Function
        End If
    Next row
End Function

' W, X, M, K1 and K2 of QUARRIX_ROUT for N components: 0 on success, else
' the worksheet error (#VALUE! for a cell that is not a number or an
' order that is not an integer, #NUM! for an index the routines cannot hold).
Private Function ReadArguments(ByVal N As Long, ByVal W As Variant, ByVal X As Variant, ByVal M As Variant, _
                               ByVal K1 As Variant, ByVal K2 As Variant, ByRef wv As Double, ByRef xv As Double, _
                               ByRef order As Long, ByRef first As Long, ByRef second As Long) As Variant
    Dim mv As Double, k1v As Double, k2v As Double
    ReadArguments = 0
    If Not (CellNumber(W, wv) And CellNumber(X, xv) And CellNumber(M, mv) And CellNumber(K1, k1v) And _
            CellNumber(K2, k2v)) Then
        ReadArguments = CVErr(xlErrValue)
        Exit Function
    End If
    If mv <> Int(mv) Or k1v <> Int(k1v) Or k2v <> Int(k2v) Then
        ReadArguments = CVErr(xlErrValue)
        Exit Function
    End If
    If mv < -1 Or mv > QUARRIX_MAX_ORDER Then
        ReadArguments = CVErr(xlErrNum)
        Exit Function
    End If
    order = CLng(mv)
    If order >= 0 And (k1v < 1 Or k1v > N Or k2v < 1 Or k2v > N) Then
        ReadArguments = CVErr(xlErrNum)
        Exit Function
    End If
    If order >= 0 Then
        first = CLng(k1v)
        second = CLng(k2v)
    End If
End Function

' =QUARRIX_ROUT12(components, X): the product of the components'
' zero-order coefficients at X.
Public Function QUARRIX_ROUT12(ByVal components As Variant, ByVal X As Variant) As Variant
    Dim A(0 To 100) As Double, B(0 To 100) As Double, C(0 To 100) As Double
    Dim N As Long, xv As Double, SPARE As Double, RES As Double, status As Variant
    status = ReadComponents(components, N, A, B, C)
    If IsError(status) Then
        QUARRIX_ROUT12 = status
        Exit Function
    End If
    If Not CellNumber(X, xv) Then
        QUARRIX_ROUT12 = CVErr(xlErrValue)
        Exit Function
    End If
    If Not QuarrixLoad() Then
        QUARRIX_ROUT12 = CVErr(xlErrNA)
        Exit Function
    End If
    RES = QUARRIX_UNWRITTEN
    DLL_ROUT12 N, A(0), B(0), C(0), xv, SPARE, RES
    If RES = QUARRIX_UNWRITTEN Or IsNonFinite(RES) Then
        QUARRIX_ROUT12 = CVErr(xlErrNum)
    Else
        QUARRIX_ROUT12 = RES
    End If
End Function

' =QUARRIX_ROUT(components, W, X, M, K1, K2): W times the product of the
' other components' coefficients times the integrated convolution of the
' series of components K1 and K2 (counted from 1, the range's first row)
' to order M.
Public Function QUARRIX_ROUT(ByVal components As Variant, ByVal W As Variant, ByVal X As Variant, _
                             ByVal M As Variant, ByVal K1 As Variant, ByVal K2 As Variant) As Variant
    Dim A(0 To 100) As Double, B(0 To 100) As Double, C(0 To 100) As Double
    Dim N As Long, wv As Double, xv As Double, order As Long, first As Long, second As Long
    Dim RES As Double, status As Variant
    status = ReadComponents(components, N, A, B, C)
    If IsError(status) Then
        QUARRIX_ROUT = status
        Exit Function
    End If
    status = ReadArguments(N, W, X, M, K1, K2, wv, xv, order, first, second)
    If IsError(status) Then
        QUARRIX_ROUT = status
        Exit Function
    End If
    If Not QuarrixLoad() Then
        QUARRIX_ROUT = CVErr(xlErrNA)
        Exit Function
    End If
    RES = QUARRIX_UNWRITTEN
    DLL_ROUT N, A(0), B(0), C(0), wv, xv, order, first, second, RES
    If RES = QUARRIX_UNWRITTEN Or IsNonFinite(RES) Then
        QUARRIX_ROUT = CVErr(xlErrNum)
    Else
        QUARRIX_ROUT = RES
    End If
End Function

' The cell of a QUARRIX_MATH_ function: the value, or its bound when
' WANT_BOUND is TRUE; #NUM! for a refused call or an unknown magnitude.
Private Function MathCell(ByVal status As Long, ByVal value As Double, ByVal bound As Double, _
                          ByVal want_bound As Variant) As Variant
    If status <> 0 Or IsNonFinite(bound) Then
        MathCell = CVErr(xlErrNum)
    ElseIf VarType(want_bound) = vbBoolean Then
        If want_bound Then MathCell = bound Else MathCell = value
    Else
        MathCell = value
    End If
End Function

' =QUARRIX_MATH_ROUT12(components, X [, TRUE]): the mathematics of
' QUARRIX_ROUT12 (exact Bessel functions), or the bound on its relative error.
Public Function QUARRIX_MATH_ROUT12(ByVal components As Variant, ByVal X As Variant, _
                                    Optional ByVal want_bound As Variant = False) As Variant
    Dim A(0 To 100) As Double, B(0 To 100) As Double, C(0 To 100) As Double
    Dim N As Long, xv As Double, value As Double, bound As Double, status As Variant
    status = ReadComponents(components, N, A, B, C)
    If IsError(status) Then
        QUARRIX_MATH_ROUT12 = status
        Exit Function
    End If
    If Not CellNumber(X, xv) Then
        QUARRIX_MATH_ROUT12 = CVErr(xlErrValue)
        Exit Function
    End If
    If Not QuarrixLoadMath() Then
        QUARRIX_MATH_ROUT12 = CVErr(xlErrNA)
        Exit Function
    End If
    QUARRIX_MATH_ROUT12 = MathCell(quarrix_math_by_reference_rout12(N, A(0), B(0), C(0), xv, value, bound), _
                                   value, bound, want_bound)
End Function

' =QUARRIX_MATH_ROUT(components, W, X, M, K1, K2 [, TRUE]): the mathematics
' of QUARRIX_ROUT, or the bound on its relative error.
Public Function QUARRIX_MATH_ROUT(ByVal components As Variant, ByVal W As Variant, ByVal X As Variant, _
                                  ByVal M As Variant, ByVal K1 As Variant, ByVal K2 As Variant, _
                                  Optional ByVal want_bound As Variant = False) As Variant
    Dim A(0 To 100) As Double, B(0 To 100) As Double, C(0 To 100) As Double
    Dim N As Long, wv As Double, xv As Double, order As Long, first As Long, second As Long
    Dim value As Double, bound As Double, status As Variant
    status = ReadComponents(components, N, A, B, C)
    If IsError(status) Then
        QUARRIX_MATH_ROUT = status
        Exit Function
    End If
    status = ReadArguments(N, W, X, M, K1, K2, wv, xv, order, first, second)
    If IsError(status) Then
        QUARRIX_MATH_ROUT = status
        Exit Function
    End If
    If Not QuarrixLoadMath() Then
        QUARRIX_MATH_ROUT = CVErr(xlErrNA)
        Exit Function
    End If
    QUARRIX_MATH_ROUT = MathCell(quarrix_math_by_reference_rout(N, A(0), B(0), C(0), wv, xv, order, first, second, _
                                                                value, bound), value, bound, want_bound)
End Function

' The README's example from a macro: three components; RES12 =
' 0.3996421194857192 and RES = 24.626541272352096.  The arrays are passed
' as their first element, A(1) here because they are declared from 1.
' Debug.Print shows 15 digits; Format with "0.0000000000000000E+00" shows
' all 17.
Public Sub QuarrixExample()
    Dim A(1 To 101) As Double, B(1 To 101) As Double, C(1 To 101) As Double
    Dim N As Long, M As Long, K1 As Long, K2 As Long
    Dim W As Double, X As Double, SPARE As Double, RES12 As Double, RES As Double
    If Not QuarrixLoad() Then Exit Sub
    A(1) = 1#: B(1) = 1#: C(1) = 1#
    A(2) = 25#: B(2) = 1#: C(2) = 1#
    A(3) = 0.5: B(3) = 0.8: C(3) = 2#
    N = 3: M = 8: K1 = 1: K2 = 3: W = 1.5: X = 2#
    DLL_ROUT12 N, A(LBound(A)), B(LBound(B)), C(LBound(C)), X, SPARE, RES12
    DLL_ROUT N, A(LBound(A)), B(LBound(B)), C(LBound(C)), W, X, M, K1, K2, RES
    Debug.Print "DLL_ROUT12 = "; Format(RES12, "0.0000000000000000E+00")
    Debug.Print "DLL_ROUT = "; Format(RES, "0.0000000000000000E+00")
End Sub
