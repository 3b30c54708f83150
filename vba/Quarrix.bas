Attribute VB_Name = "Quarrix"
' Quarrix for Excel: DLL_ROUT12 (Quarrix1_2.dll), DLL_ROUT (Quarrix1_3.dll)
' and their mathematics (Quarrix_math.dll), as worksheet functions and as
' Subs for macros.  Save the workbook as .xlsm (macro-enabled).
'
' Where the DLLs are: Windows does not look beside the workbook, so this
' module loads them itself, once per session, before the first call: from
' QUARRIX_DLL_FOLDER when it is set, else from the folder x86 (32-bit
' Office) or x64 (64-bit Office) beside this workbook, as the release
' archives lay them out.  A workbook that is not saved in a local or
' network folder (new and unsaved, or opened from OneDrive or SharePoint
' by its web address) has no such folder: set QUARRIX_DLL_FOLDER.  When
' loading fails, the cells show #REF! and =QUARRIX_LOAD_ERROR() says what
' was tried; a message box says it only when a macro (QuarrixLoad,
' QuarrixReload, QuarrixExample) loads, never during recalculation.  Once
' the DLLs are in place the next recalculation (F9) loads them; the macro
' QuarrixReload tries again at once.  In PERSONAL.XLSB or an add-in the
' workbook's folder is that of the module's file (XLSTART, AddIns): set
' QUARRIX_DLL_FOLDER there.
'
' In a cell (components one per row: A, B, C):
'   =QUARRIX_ROUT12(A2:C4, X)
'   =QUARRIX_ROUT(A2:C4, W, X, M, K1, K2)
'   =QUARRIX_MATH_ROUT12(A2:C4, X)         the mathematics RES stands for
'   =QUARRIX_MATH_ROUT(A2:C4, W, X, M, K1, K2)
'   =QUARRIX_MATH_ROUT_D(A2:C4, W, X, M, K1, K2, "B2")   a partial derivative
'   =QUARRIX_MATH_ROUT12_D(A2:C4, X, "X")
' X (and W) may be a range or an array: the result is then an array of the
' same shape (it spills in Excel 365; enter it as an array formula before).
' The QUARRIX_MATH_ functions give the value of the same formulas with
' exact Bessel functions, which RES can be far from; with TRUE as a last
' argument they give instead the bound on that value's relative error
' (never below the true error; at most 1e-14 unless the value cannot be
' settled to it).  The _D functions give the partial derivative of that
' value with respect to one parameter, named as text: "A2", "B2" or "C2"
' for the second component's A, B or C (counted from the range's first
' row), "X", or "W" (for QUARRIX_MATH_ROUT_D); with TRUE as a last
' argument, the bound on the derivative's relative error.  For Solver,
' docs/fitting.md.
'
' Error cells (the same in LibreOffice Calc's add-in and in quarrix-eval's
' refusals):
'   an error in an argument      that error, passed through (the first one)
'   #VALUE!   a cell that is not a number (text, TRUE, an empty cell inside
'             a component), a range not three columns wide or with no
'             component, M, K1 or K2 not an integer, a parameter name that
'             is not A, B or C with a component number, X or W
'   #NUM!     an index the routines cannot hold: more than 101 components,
'             M outside -1..20, K1 or K2 outside the components given; a
'             result that is not finite; for QUARRIX_MATH_ functions also
'             a value whose magnitude is not known or that has no real value,
'             and a derivative that does not exist or names a component
'             the range does not have (an A or C of 0)
'   #REF!     the DLLs could not be loaded (=QUARRIX_LOAD_ERROR() says why)
' Rows empty in all three columns are skipped wherever they stand (as
' quarrix-eval skips blank lines); K1 and K2 count the components given.
'
' From a macro: the Subs DLL_ROUT12 and DLL_ROUT take every argument by
' reference and each component array as its first element, A(LBound(A)),
' whatever the array's lower bound: declare the arrays with 101 elements
' (Dim A(1 To 101) As Double or Dim A(0 To 100) As Double).  Long is the
' 32-bit integer of both Office bitnesses.  Call QuarrixLoad first.  An
' index error leaves RES unchanged.
'
' The Declare statements name the DLLs by file name, so Windows uses the
' DLLs the first workbook of the session loaded for every workbook that
' uses this module, until Excel is closed.
Option Explicit

' A folder holding the DLLs of Office's bitness ("\" is added when it is
' missing); empty: the x86 or x64 folder beside this workbook.
Public Const QUARRIX_DLL_FOLDER As String = ""

' What RES holds before a call; still there afterwards means the routine
' reported an index error and wrote nothing.
Private Const QUARRIX_UNWRITTEN As Double = -1.79769313486231E+308

' The limits of quarrix_limits.h: components 1..101, orders 0..20.
Private Const QUARRIX_MAX_COMPONENTS As Long = 101
Private Const QUARRIX_MAX_ORDER As Long = 20

#If VBA7 Then
Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal lpLibFileName As LongPtr) As LongPtr
Private Declare PtrSafe Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (ByRef Destination As Any, ByRef Source As Any, ByVal Length As LongPtr)
Public Declare PtrSafe Sub DLL_ROUT12 Lib "Quarrix1_2.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef SPARE As Double, ByRef RES As Double)
Public Declare PtrSafe Sub DLL_ROUT Lib "Quarrix1_3.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef RES As Double)
Private Declare PtrSafe Function quarrix_math_by_reference_rout12 Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare PtrSafe Function quarrix_math_by_reference_rout Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare PtrSafe Function quarrix_math_by_reference_rout12_derivative Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef PARAMETER As Long, ByRef COMPONENT As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare PtrSafe Function quarrix_math_by_reference_rout_derivative Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef PARAMETER As Long, ByRef COMPONENT As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
#Else
Private Declare Function LoadLibraryW Lib "kernel32" (ByVal lpLibFileName As Long) As Long
Private Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (ByRef Destination As Any, ByRef Source As Any, ByVal Length As Long)
Public Declare Sub DLL_ROUT12 Lib "Quarrix1_2.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef SPARE As Double, ByRef RES As Double)
Public Declare Sub DLL_ROUT Lib "Quarrix1_3.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef RES As Double)
Private Declare Function quarrix_math_by_reference_rout12 Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare Function quarrix_math_by_reference_rout Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare Function quarrix_math_by_reference_rout12_derivative Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef X As Double, ByRef PARAMETER As Long, ByRef COMPONENT As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
Private Declare Function quarrix_math_by_reference_rout_derivative Lib "Quarrix_math.dll" (ByRef N As Long, ByRef A As Double, ByRef B As Double, ByRef C As Double, ByRef W As Double, ByRef X As Double, ByRef M As Long, ByRef K1 As Long, ByRef K2 As Long, ByRef PARAMETER As Long, ByRef COMPONENT As Long, ByRef VALUE As Double, ByRef BOUND As Double) As Long
#End If

' A failed load is kept with its reason and with what the DLL folder held
' then (FolderState), so that a sheet of a thousand cells does not try a
' thousand times; it is tried again at the first call after that changes:
' the DLLs copied into place, QUARRIX_DLL_FOLDER set, the workbook saved
' elsewhere.  QuarrixReload tries again whatever the folder holds.
Private Const QUARRIX_ROUTINE_DLLS As String = "Quarrix1_2.dll|Quarrix1_3.dll"
Private Const QUARRIX_MATH_DLLS As String = "Quarrix_math.dll"
Private quarrix_loaded As Boolean
Private quarrix_load_tried As Boolean
Private quarrix_load_state As String
Private quarrix_load_problem As String
Private quarrix_math_loaded As Boolean
Private quarrix_math_load_tried As Boolean
Private quarrix_math_load_state As String
Private quarrix_math_load_problem As String

' The folder the DLLs are loaded from, ending in "\"; "" when there is none
' (the workbook is not saved in a folder and QUARRIX_DLL_FOLDER is empty).
Public Function QuarrixDllFolder() As String
    Dim folder As String
    If QUARRIX_DLL_FOLDER <> "" Then
        folder = QUARRIX_DLL_FOLDER
        If Right$(folder, 1) <> "\" Then folder = folder & "\"
        QuarrixDllFolder = folder
        Exit Function
    End If
    folder = ThisWorkbook.Path
    If folder = "" Or InStr(folder, "://") > 0 Then
        QuarrixDllFolder = ""
        Exit Function
    End If
#If Win64 Then
    QuarrixDllFolder = folder & "\x64\"
#Else
    QuarrixDllFolder = folder & "\x86\"
#End If
End Function

' Why the DLLs have no folder: the workbook's state in words.
Private Function NoFolderReason() As String
    If ThisWorkbook.Path = "" Then
        NoFolderReason = "this workbook is not saved yet, so it has no folder to look in"
    Else
        NoFolderReason = "this workbook is opened from " & ThisWorkbook.Path & _
                         ", a web address, not a folder Windows can load DLLs from"
    End If
    NoFolderReason = NoFolderReason & ": save it in a folder beside the folder x86 or x64 of the release " & _
                     "archive, or set QUARRIX_DLL_FOLDER in the module Quarrix."
End Function

' LoadLibraryW of FOLDER & NAME; "" on success, else the line saying why.
Private Function LoadOne(ByVal folder As String, ByVal name As String) As String
    If LoadLibraryW(StrPtr(folder & name)) = 0 Then
        LoadOne = vbCrLf & folder & name & " (Windows error " & Err.LastDllError & ")"
    End If
End Function

' What the DLL folder holds of NAMES ("|" between them): the folder and
' each file's size and time, "-" for a file that is not there.
Private Function FolderState(ByVal names As String) As String
    Dim folder As String, name As Variant, state As String
    On Error Resume Next
    folder = QuarrixDllFolder()
    state = folder
    If folder <> "" Then
        For Each name In Split(names, "|")
            If Dir$(folder & name) <> "" Then
                state = state & "|" & FileLen(folder & name) & "@" & FileDateTime(folder & name)
            Else
                state = state & "|-"
            End If
        Next name
    End If
    FolderState = state
End Function

' Loads NAMES (file names, "|" between them) by full path from the DLL
' folder; when one cannot be loaded, PROBLEM says so for
' QUARRIX_LOAD_ERROR(): HEADING, what was tried and why, and ADVICE.
Private Function LoadAll(ByVal names As String, ByVal heading As String, ByVal advice As String, _
                         ByRef problem As String) As Boolean
    Dim folder As String, tried As String, name As Variant
    folder = QuarrixDllFolder()
    If folder = "" Then
        tried = " " & NoFolderReason()
    Else
        For Each name In Split(names, "|")
            tried = tried & LoadOne(folder, CStr(name))
        Next name
        If tried <> "" Then tried = tried & advice
    End If
    LoadAll = (tried = "")
    problem = IIf(LoadAll, "", heading & tried)
End Function

' Loads NAMES once, or again after a failure once the DLL folder has
' changed (FolderState); LOADED, TRIED, STATE and PROBLEM are that load's
' own record.
Private Function LoadWhenChanged(ByVal names As String, ByVal heading As String, ByVal advice As String, _
                                 ByRef loaded As Boolean, ByRef tried As Boolean, ByRef state As String, _
                                 ByRef problem As String) As Boolean
    Dim now_state As String
    If Not loaded Then
        now_state = FolderState(names)
        If Not tried Or now_state <> state Then
            tried = True
            state = now_state
            loaded = LoadAll(names, heading, advice, problem)
        End If
    End If
    LoadWhenChanged = loaded
End Function

' Loads Quarrix1_2.dll and Quarrix1_3.dll, so that the Declare statements,
' which name them by file name, find them loaded: once, or again after a
' failure once the DLL folder has changed.  SHOW: say why in a message box
' when that fails (from macros).
Public Function QuarrixLoad(Optional ByVal show As Boolean = True) As Boolean
    QuarrixLoad = LoadWhenChanged(QUARRIX_ROUTINE_DLLS, "Quarrix could not load its DLLs:", _
        vbCrLf & "Put the folder x86 (32-bit Office) or x64 (64-bit Office) of the release archive beside " & _
        "this workbook, or set QUARRIX_DLL_FOLDER in the module Quarrix; the next recalculation (F9) " & _
        "tries again.", quarrix_loaded, quarrix_load_tried, quarrix_load_state, quarrix_load_problem)
    If Not QuarrixLoad And show Then MsgBox quarrix_load_problem, vbExclamation, "Quarrix"
End Function

' Loads Quarrix_math.dll from the same folder, as QuarrixLoad (the other
' functions do not need it).
Public Function QuarrixLoadMath(Optional ByVal show As Boolean = True) As Boolean
    QuarrixLoadMath = LoadWhenChanged(QUARRIX_MATH_DLLS, _
        "Quarrix could not load Quarrix_math.dll, which the QUARRIX_MATH_ functions need:", "", _
        quarrix_math_loaded, quarrix_math_load_tried, quarrix_math_load_state, quarrix_math_load_problem)
    If Not QuarrixLoadMath And show Then MsgBox quarrix_math_load_problem, vbExclamation, "Quarrix"
End Function

' Tries every load again, whatever the DLL folder holds, and says why in a
' message box when one fails: run it after fixing a load (Alt+F8).
Public Sub QuarrixReload()
    quarrix_load_tried = False
    quarrix_math_load_tried = False
    If QuarrixLoad() Then QuarrixLoadMath
End Sub

' =QUARRIX_LOAD_ERROR(): why the DLLs cannot be loaded, "" when they are
' (it tries the loads itself, at every recalculation).
Public Function QUARRIX_LOAD_ERROR() As String
    Application.Volatile
    QuarrixLoad False
    QuarrixLoadMath False
    QUARRIX_LOAD_ERROR = quarrix_load_problem & _
        IIf(quarrix_load_problem <> "" And quarrix_math_load_problem <> "", vbCrLf, "") & quarrix_math_load_problem
End Function

' Whether V is an infinity or a NaN: its exponent bits all ones.
Private Function IsNonFinite(ByVal V As Double) As Boolean
    Dim words(0 To 1) As Long
    CopyMemory words(0), V, 8
    IsNonFinite = (words(1) And &H7FF00000) = &H7FF00000
End Function

' A cell's number: 0 with VALUE set; the cell's own error when it holds
' one; #VALUE! when it is empty, text or a truth value.
Private Function CellNumber(ByVal cell As Variant, ByRef value As Double) As Variant
    CellNumber = 0
    Select Case VarType(cell)
    Case vbDouble, vbSingle, vbInteger, vbLong, vbCurrency, vbDecimal
        value = CDbl(cell)
    Case vbError
        CellNumber = cell
    Case Else
        CellNumber = CVErr(xlErrValue)
    End Select
End Function

' A range's values (Value2: numbers as stored, Currency and dates
' unrounded) or an array, as a 2-D array; one value as a 1 x 1 array; a
' 1-D array as one row.
Private Function AsTable(ByVal v As Variant) As Variant
    Dim table() As Variant, i As Long
    If TypeName(v) = "Range" Then
        If v.Cells.Count = 1 Then
            ReDim table(1 To 1, 1 To 1)
            table(1, 1) = v.Value2
            AsTable = table
        Else
            AsTable = v.Value2
        End If
    ElseIf Not IsArray(v) Then
        ReDim table(1 To 1, 1 To 1)
        table(1, 1) = v
        AsTable = table
    ElseIf Dimensions(v) = 1 Then
        ReDim table(1 To 1, 1 To UBound(v) - LBound(v) + 1)
        For i = LBound(v) To UBound(v)
            table(1, i - LBound(v) + 1) = v(i)
        Next i
        AsTable = table
    Else
        AsTable = v
    End If
End Function

' The number of dimensions of an array.
Private Function Dimensions(ByVal v As Variant) As Long
    Dim d As Long, bound As Long
    On Error GoTo done
    For d = 1 To 60
        bound = LBound(v, d)
    Next d
done:
    Dimensions = d - 1
End Function

' Whether row ROW of TABLE is empty in all three columns from FIRST.
Private Function EmptyRow(ByRef table As Variant, ByVal row As Long, ByVal first As Long) As Boolean
    EmptyRow = IsEmpty(table(row, first)) And IsEmpty(table(row, first + 1)) And IsEmpty(table(row, first + 2))
End Function

' The components of a range (or array) of three columns, one per row, in
' Double arrays of 101 elements: 0 on success, else the worksheet error.
' A range is cut at the last row the sheet uses first, so that a
' whole-column reference (A:C) reads only the rows in use (its first row
' stays the first component's); rows empty in all three columns are
' skipped wherever they stand, and a range with no component is #VALUE!.
Private Function ReadComponents(ByVal components As Variant, ByRef N As Long, ByRef A() As Double, _
                                ByRef B() As Double, ByRef C() As Double) As Variant
    Dim cells As Variant, row As Long, first As Long, last As Long, status As Variant
    ReadComponents = 0
    If TypeName(components) = "Range" Then
        If components.Columns.Count <> 3 Then
            ReadComponents = CVErr(xlErrValue)
            Exit Function
        End If
        With components.Worksheet.UsedRange
            last = .Row + .Rows.Count - 1
        End With
        If last < components.Row Then
            ReadComponents = CVErr(xlErrValue)  ' no component
            Exit Function
        End If
        If components.Row + components.Rows.Count - 1 > last Then
            Set components = components.Resize(last - components.Row + 1)
        End If
        If components.Rows.Count > QUARRIX_MAX_COMPONENTS Then
            ' Anything below the 101st row: refused before the range is read.
            If Application.WorksheetFunction.CountA(components.Offset(QUARRIX_MAX_COMPONENTS).Resize( _
                    components.Rows.Count - QUARRIX_MAX_COMPONENTS)) > 0 Then
                ReadComponents = CVErr(xlErrNum)
                Exit Function
            End If
            Set components = components.Resize(QUARRIX_MAX_COMPONENTS)
        End If
    End If
    cells = AsTable(components)
    If UBound(cells, 2) - LBound(cells, 2) + 1 <> 3 Then
        ReadComponents = CVErr(xlErrValue)
        Exit Function
    End If
    first = LBound(cells, 2)
    N = 0
    For row = LBound(cells, 1) To UBound(cells, 1)
        If Not EmptyRow(cells, row, first) Then
            N = N + 1
            If N > QUARRIX_MAX_COMPONENTS Then
                ReadComponents = CVErr(xlErrNum)
                Exit Function
            End If
            status = CellNumber(cells(row, first), A(N - 1))
            If Not IsError(status) Then status = CellNumber(cells(row, first + 1), B(N - 1))
            If Not IsError(status) Then status = CellNumber(cells(row, first + 2), C(N - 1))
            If IsError(status) Then
                ReadComponents = status
                Exit Function
            End If
        End If
    Next row
    If N = 0 Then
        ReadComponents = CVErr(xlErrValue)  ' no component
    End If
End Function

' M, K1 and K2 of QUARRIX_ROUT for N components: 0 on success, else the
' worksheet error (an error passed through, #VALUE! for a value that is not
' an integer, #NUM! for an index the routines cannot hold).
Private Function ReadOrders(ByVal N As Long, ByVal M As Variant, ByVal K1 As Variant, ByVal K2 As Variant, _
                            ByRef order As Long, ByRef first As Long, ByRef second As Long) As Variant
    Dim mv As Double, k1v As Double, k2v As Double, status As Variant
    status = CellNumber(OneValue(M), mv)
    If Not IsError(status) Then status = CellNumber(OneValue(K1), k1v)
    If Not IsError(status) Then status = CellNumber(OneValue(K2), k2v)
    If IsError(status) Then
        ReadOrders = status
        Exit Function
    End If
    ReadOrders = 0
    If mv <> Int(mv) Or k1v <> Int(k1v) Or k2v <> Int(k2v) Then
        ReadOrders = CVErr(xlErrValue)
        Exit Function
    End If
    If mv < -1 Or mv > QUARRIX_MAX_ORDER Then
        ReadOrders = CVErr(xlErrNum)
        Exit Function
    End If
    order = CLng(mv)
    If order >= 0 And (k1v < 1 Or k1v > N Or k2v < 1 Or k2v > N) Then
        ReadOrders = CVErr(xlErrNum)
        Exit Function
    End If
    If order >= 0 Then
        first = CLng(k1v)
        second = CLng(k2v)
    End If
End Function

' The one value of a cell or of a one-cell range (M, K1, K2 are single).
Private Function OneValue(ByVal v As Variant) As Variant
    Dim table As Variant
    table = AsTable(v)
    If UBound(table, 1) = LBound(table, 1) And UBound(table, 2) = LBound(table, 2) Then
        OneValue = table(LBound(table, 1), LBound(table, 2))
    Else
        OneValue = CVErr(xlErrValue)
    End If
End Function

' The result of one evaluation as a cell: the value, or #NUM! when RES was
' not written or is not finite.
Private Function ResultCell(ByVal RES As Double) As Variant
    If RES = QUARRIX_UNWRITTEN Or IsNonFinite(RES) Then
        ResultCell = CVErr(xlErrNum)
    Else
        ResultCell = RES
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

' What each worksheet function computes for one W and one X.
Private Enum quarrix_kind
    quarrix_rout12_kind = 1
    quarrix_rout_kind = 2
    quarrix_math_rout12_kind = 3
    quarrix_math_rout_kind = 4
    quarrix_math_rout12_d_kind = 5
    quarrix_math_rout_d_kind = 6
End Enum

' Whether KIND takes W, M, K1 and K2 (DLL_ROUT and its mathematics).
Private Function HasOrders(ByVal kind As quarrix_kind) As Boolean
    HasOrders = kind = quarrix_rout_kind Or kind = quarrix_math_rout_kind Or kind = quarrix_math_rout_d_kind
End Function

' The parameter a derivative is taken with respect to, from its name: "A",
' "B" or "C" followed by the component's number (1 to 101), "X" or "W"
' (upper or lower case), as the codes of quarrix_math.h; #VALUE! for any
' other text or a cell that is not text, an error cell passed through.
Private Function ReadParameter(ByVal name As Variant, ByVal kind As quarrix_kind, ByRef parameter As Long, _
                               ByRef component As Long) As Variant
    Dim text As String, digits As String
    ReadParameter = Empty
    If IsError(name) Then
        ReadParameter = name
        Exit Function
    End If
    If VarType(name) <> vbString Then
        ReadParameter = CVErr(xlErrValue)
        Exit Function
    End If
    text = UCase$(Trim$(name))
    If Len(text) = 0 Then
        ReadParameter = CVErr(xlErrValue)
        Exit Function
    End If
    digits = Mid$(text, 2)
    parameter = InStr("ABCXW", Left$(text, 1))
    component = 0
    If parameter = 5 And kind <> quarrix_math_rout_d_kind Then parameter = 0
    If parameter >= 1 And parameter <= 3 Then
        If Len(digits) < 1 Or Len(digits) > 3 Then
            parameter = 0
        ElseIf Not digits Like String(Len(digits), "#") Then
            parameter = 0
        Else
            component = CLng(digits)
        End If
    ElseIf Len(digits) > 0 Then
        parameter = 0
    End If
    If parameter = 0 Then ReadParameter = CVErr(xlErrValue)
End Function

' One evaluation of KIND for one W and one X cell.
Private Function EvaluateOne(ByVal kind As quarrix_kind, ByVal N As Long, ByRef A() As Double, ByRef B() As Double, _
                          ByRef C() As Double, ByVal W As Variant, ByVal X As Variant, ByVal order As Long, _
                          ByVal first As Long, ByVal second As Long, ByVal want_bound As Variant, _
                          ByVal parameter As Long, ByVal component As Long) As Variant
    Dim wv As Double, xv As Double, RES As Double, SPARE As Double, value As Double, bound As Double
    Dim status As Variant
    status = CellNumber(X, xv)
    If Not IsError(status) And HasOrders(kind) Then status = CellNumber(W, wv)
    If IsError(status) Then
        EvaluateOne = status
        Exit Function
    End If
    Select Case kind
    Case quarrix_rout12_kind
        RES = QUARRIX_UNWRITTEN
        DLL_ROUT12 N, A(0), B(0), C(0), xv, SPARE, RES
        EvaluateOne = ResultCell(RES)
    Case quarrix_rout_kind
        RES = QUARRIX_UNWRITTEN
        DLL_ROUT N, A(0), B(0), C(0), wv, xv, order, first, second, RES
        EvaluateOne = ResultCell(RES)
    Case quarrix_math_rout12_kind
        status = quarrix_math_by_reference_rout12(N, A(0), B(0), C(0), xv, value, bound)
        EvaluateOne = MathCell(status, value, bound, want_bound)
    Case quarrix_math_rout_kind
        status = quarrix_math_by_reference_rout(N, A(0), B(0), C(0), wv, xv, order, first, second, value, bound)
        EvaluateOne = MathCell(status, value, bound, want_bound)
    Case quarrix_math_rout12_d_kind
        status = quarrix_math_by_reference_rout12_derivative(N, A(0), B(0), C(0), xv, parameter, component, _
                                                             value, bound)
        EvaluateOne = MathCell(status, value, bound, want_bound)
    Case Else
        status = quarrix_math_by_reference_rout_derivative(N, A(0), B(0), C(0), wv, xv, order, first, second, _
                                                           parameter, component, value, bound)
        EvaluateOne = MathCell(status, value, bound, want_bound)
    End Select
End Function

' Every evaluation of KIND over W and X, which may be ranges or arrays: one
' value, or an array in the shape of the larger (the other must be one
' value or of the same shape, else #VALUE!).
Private Function EvaluateAll(ByVal kind As quarrix_kind, ByVal components As Variant, ByVal W As Variant, _
                             ByVal X As Variant, ByVal M As Variant, ByVal K1 As Variant, ByVal K2 As Variant, _
                             ByVal want_bound As Variant, Optional ByVal derivative As Variant) As Variant
    Dim A(0 To 100) As Double, B(0 To 100) As Double, C(0 To 100) As Double
    Dim N As Long, order As Long, first As Long, second As Long, status As Variant
    Dim parameter As Long, component As Long
    Dim ws As Variant, xs As Variant, out() As Variant, nrows As Long, ncols As Long, r As Long, k As Long
    On Error GoTo failed
    status = ReadComponents(components, N, A, B, C)
    If Not IsError(status) And HasOrders(kind) Then
        status = ReadOrders(N, M, K1, K2, order, first, second)
    End If
    If Not IsError(status) And (kind = quarrix_math_rout12_d_kind Or kind = quarrix_math_rout_d_kind) Then
        status = ReadParameter(derivative, kind, parameter, component)
    End If
    ' A one-value W or X that is no number gives its error before the DLLs
    ' are needed, as the components do: one error value per kind of bad
    ' argument, with or without the DLLs.
    If Not IsError(status) Then status = OneValueProblem(W)
    If Not IsError(status) Then status = OneValueProblem(X)
    If IsError(status) Then
        EvaluateAll = status
        Exit Function
    End If
    If kind = quarrix_rout12_kind Or kind = quarrix_rout_kind Then
        If Not QuarrixLoad(False) Then status = CVErr(xlErrRef)
    ElseIf Not QuarrixLoadMath(False) Then
        status = CVErr(xlErrRef)
    End If
    If IsError(status) Then
        EvaluateAll = status
        Exit Function
    End If
    ws = AsTable(W)
    xs = AsTable(X)
    nrows = Application.Max(UBound(ws, 1) - LBound(ws, 1), UBound(xs, 1) - LBound(xs, 1)) + 1
    ncols = Application.Max(UBound(ws, 2) - LBound(ws, 2), UBound(xs, 2) - LBound(xs, 2)) + 1
    If Not (Fits(ws, nrows, ncols) And Fits(xs, nrows, ncols)) Then
        EvaluateAll = CVErr(xlErrValue)
        Exit Function
    End If
    If nrows = 1 And ncols = 1 Then
        EvaluateAll = EvaluateOne(kind, N, A, B, C, ws(LBound(ws, 1), LBound(ws, 2)), xs(LBound(xs, 1), LBound(xs, 2)), _
                               order, first, second, want_bound, parameter, component)
        Exit Function
    End If
    ReDim out(1 To nrows, 1 To ncols)
    For r = 1 To nrows
        For k = 1 To ncols
            out(r, k) = EvaluateOne(kind, N, A, B, C, Pick(ws, r, k), Pick(xs, r, k), order, first, second, _
                                    want_bound, parameter, component)
        Next k
    Next r
    EvaluateAll = out
    Exit Function
failed:
    EvaluateAll = CVErr(xlErrValue)
End Function

' The error of VALUE where it is one value that is no number (that error,
' or #VALUE!), else 0; a range or array is left to its entries.
Private Function OneValueProblem(ByVal value As Variant) As Variant
    Dim table As Variant, number As Double
    OneValueProblem = 0
    table = AsTable(value)
    If UBound(table, 1) = LBound(table, 1) And UBound(table, 2) = LBound(table, 2) Then
        OneValueProblem = CellNumber(table(LBound(table, 1), LBound(table, 2)), number)
    End If
End Function

' Whether TABLE is one value or NROWS x NCOLS.
Private Function Fits(ByRef table As Variant, ByVal nrows As Long, ByVal ncols As Long) As Boolean
    Dim r As Long, k As Long
    r = UBound(table, 1) - LBound(table, 1) + 1
    k = UBound(table, 2) - LBound(table, 2) + 1
    Fits = (r = 1 And k = 1) Or (r = nrows And k = ncols)
End Function

' Entry (R, K) of TABLE, counted from 1; a one-value table serves all.
Private Function Pick(ByRef table As Variant, ByVal r As Long, ByVal k As Long) As Variant
    If UBound(table, 1) = LBound(table, 1) And UBound(table, 2) = LBound(table, 2) Then
        Pick = table(LBound(table, 1), LBound(table, 2))
    Else
        Pick = table(LBound(table, 1) + r - 1, LBound(table, 2) + k - 1)
    End If
End Function

' =QUARRIX_ROUT12(components, X): the product of the components'
' zero-order coefficients at X.
Public Function QUARRIX_ROUT12(ByVal components As Variant, ByVal X As Variant) As Variant
    QUARRIX_ROUT12 = EvaluateAll(quarrix_rout12_kind, components, 0#, X, 0#, 0#, 0#, False)
End Function

' =QUARRIX_ROUT(components, W, X, M, K1, K2): W times the product of the
' other components' coefficients times the integrated convolution of the
' series of components K1 and K2 (counted from 1, the range's first row)
' to order M.
Public Function QUARRIX_ROUT(ByVal components As Variant, ByVal W As Variant, ByVal X As Variant, _
                             ByVal M As Variant, ByVal K1 As Variant, ByVal K2 As Variant) As Variant
    QUARRIX_ROUT = EvaluateAll(quarrix_rout_kind, components, W, X, M, K1, K2, False)
End Function

' =QUARRIX_MATH_ROUT12(components, X [, TRUE]): the mathematics of
' QUARRIX_ROUT12 (exact Bessel functions), or the bound on its relative error.
Public Function QUARRIX_MATH_ROUT12(ByVal components As Variant, ByVal X As Variant, _
                                    Optional ByVal want_bound As Variant = False) As Variant
    QUARRIX_MATH_ROUT12 = EvaluateAll(quarrix_math_rout12_kind, components, 0#, X, 0#, 0#, 0#, want_bound)
End Function

' =QUARRIX_MATH_ROUT(components, W, X, M, K1, K2 [, TRUE]): the mathematics
' of QUARRIX_ROUT, or the bound on its relative error.
Public Function QUARRIX_MATH_ROUT(ByVal components As Variant, ByVal W As Variant, ByVal X As Variant, _
                                  ByVal M As Variant, ByVal K1 As Variant, ByVal K2 As Variant, _
                                  Optional ByVal want_bound As Variant = False) As Variant
    QUARRIX_MATH_ROUT = EvaluateAll(quarrix_math_rout_kind, components, W, X, M, K1, K2, want_bound)
End Function

' =QUARRIX_MATH_ROUT12_D(components, X, parameter [, TRUE]): the partial
' derivative of QUARRIX_MATH_ROUT12 with respect to PARAMETER ("A1", "B2",
' "C3", "X"), or the bound on its relative error.
Public Function QUARRIX_MATH_ROUT12_D(ByVal components As Variant, ByVal X As Variant, ByVal parameter As Variant, _
                                      Optional ByVal want_bound As Variant = False) As Variant
    QUARRIX_MATH_ROUT12_D = EvaluateAll(quarrix_math_rout12_d_kind, components, 0#, X, 0#, 0#, 0#, want_bound, _
                                        parameter)
End Function

' =QUARRIX_MATH_ROUT_D(components, W, X, M, K1, K2, parameter [, TRUE]): the
' partial derivative of QUARRIX_MATH_ROUT with respect to PARAMETER ("A1",
' "B2", "C3", "X", "W"), or the bound on its relative error.
Public Function QUARRIX_MATH_ROUT_D(ByVal components As Variant, ByVal W As Variant, ByVal X As Variant, _
                                    ByVal M As Variant, ByVal K1 As Variant, ByVal K2 As Variant, _
                                    ByVal parameter As Variant, Optional ByVal want_bound As Variant = False) As Variant
    QUARRIX_MATH_ROUT_D = EvaluateAll(quarrix_math_rout_d_kind, components, W, X, M, K1, K2, want_bound, parameter)
End Function

' Describes the worksheet functions and their arguments to the Function
' Wizard (Excel 2010 and later; run once, for example from Workbook_Open).
Public Sub QuarrixDescribeFunctions()
    On Error Resume Next
    Application.MacroOptions Macro:="QUARRIX_ROUT12", Category:="Quarrix", _
        Description:="DLL_ROUT12: the product of the components' zero-order coefficients at X.", _
        ArgumentDescriptions:=Array("Components, one per row: A, B, C (A > 0, C > 0, B <> 0).", _
                                    "The common scalar X > 0; a range or an array gives an array.")
    Application.MacroOptions Macro:="QUARRIX_ROUT", Category:="Quarrix", _
        Description:="DLL_ROUT: W times the other components' coefficients times the integrated " & _
                     "convolution of the series of components K1 and K2 to order M.", _
        ArgumentDescriptions:=Array("Components, one per row: A, B, C (A > 0, C > 0, B <> 0).", _
                                    "The factor W; a range or an array gives an array.", _
                                    "The common scalar X > 0 and upper limit; a range or an array gives an array.", _
                                    "The highest order M, -1 to 20.", _
                                    "The first singled-out component, counted from the range's first row.", _
                                    "The second singled-out component.")
    Application.MacroOptions Macro:="QUARRIX_MATH_ROUT12", Category:="Quarrix", _
        Description:="The mathematics of QUARRIX_ROUT12 (exact Bessel functions), or its error bound.", _
        ArgumentDescriptions:=Array("Components, one per row: A, B, C.", "The common scalar X > 0.", _
                                    "TRUE: the bound on the value's relative error instead of the value.")
    Application.MacroOptions Macro:="QUARRIX_MATH_ROUT", Category:="Quarrix", _
        Description:="The mathematics of QUARRIX_ROUT (exact Bessel functions), or its error bound.", _
        ArgumentDescriptions:=Array("Components, one per row: A, B, C.", "The factor W.", _
                                    "The common scalar X > 0.", "The highest order M, -1 to 20.", _
                                    "The first singled-out component.", "The second singled-out component.", _
                                    "TRUE: the bound on the value's relative error instead of the value.")
    Application.MacroOptions Macro:="QUARRIX_MATH_ROUT12_D", Category:="Quarrix", _
        Description:="A partial derivative of QUARRIX_MATH_ROUT12, or its error bound.", _
        ArgumentDescriptions:=Array("Components, one per row: A, B, C.", "The common scalar X > 0.", _
                                    "The parameter, as text: ""A1"", ""B2"", ""C3"" (component by row) or ""X"".", _
                                    "TRUE: the bound on the derivative's relative error instead of the derivative.")
    Application.MacroOptions Macro:="QUARRIX_MATH_ROUT_D", Category:="Quarrix", _
        Description:="A partial derivative of QUARRIX_MATH_ROUT, or its error bound.", _
        ArgumentDescriptions:=Array("Components, one per row: A, B, C.", "The factor W.", _
                                    "The common scalar X > 0.", "The highest order M, -1 to 20.", _
                                    "The first singled-out component.", "The second singled-out component.", _
                                    "The parameter, as text: ""A1"", ""B2"", ""C3"" (component by row), ""X"" or ""W"".", _
                                    "TRUE: the bound on the derivative's relative error instead of the derivative.")
End Sub

' The README's example from a macro: three components; RES12 =
' 0.3996421194857192 and RES = 24.626541272352096.  The arrays are passed
' as their first element, A(1) here because they are declared from 1.
' Debug.Print and Format show at most 15 significant digits (VBA turns a
' Double into text no further: 0.399642119485719 and 24.6265412723521);
' the Doubles hold every bit, and so does a cell the functions fill.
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
    Debug.Print "DLL_ROUT12 = " & Format(RES12, "0.00000000000000E+00")
    Debug.Print "DLL_ROUT = " & Format(RES, "0.00000000000000E+00")
End Sub
