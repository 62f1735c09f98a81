#Requires AutoHotkey v2.0
#SingleInstance Force
; Hotstrings of the present form (UTF-8 without a byte-order mark, LF)

::btw::by the way
::prep::préparatoires
::café::Café crème
:*:@@::me@example.org
::Wed``::Wednesday
:C:AHK::AutoHotkey
::para::
(
    First line
      indented more
    Last line
    )
::after2::after the block
::fn::
{
    MsgBox "code"
    if true {
        Send "x"
    }
}
:X:xcode::MsgBox("x")
::jn::
(Join`r`n LTrim
  a
  b
)
::math::Math
