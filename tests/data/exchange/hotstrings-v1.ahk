; Hotstrings of the older form (saved with a byte-order mark, CR LF)
#NoEnv
#Hotstring EndChars -()[]{}:;'"/\,.?!`n `t
SendMode Input

::btw::by the way
::prep::préparatoires
:*:zzq::immediate-done
:?:ign::ignment            ; in words
:*?:qq::quick quick
::ixl::IXL
::id::ID
:C:Ccase::Upper case
:C:ccase::lower case
:C1:cone::case one
::Wed``::Wednesday
::sc::semi`;colon and `:colon
::tb::tab`tthere`nnext
:O:omit::omitted
:B0:keep::-kept
:R:raw::{Enter}^c stays
::keys::a{Space}b{Tab}c{Enter}d{!}{{}{}}
::uni::{U+00E9}t{U+00E9}
::home::x{Home}y{Left 2}
::ctl::^a
::bang::Hello!
::cm::text ; a comment
::sig::
(
Best regards,
	Anna
   )
::after::after block
:X:code::MsgBox hi
::run::
Run notepad
return
::unk:
:*:cnt::{LButton}click
::addr::
(LTrim Join`s
   Main Street 1
   Springfield
)
::rtrim::
(RTrim0
spaces   
)
::bt::
(`
a`nb
)
::cmts::
(Comments
one ; not this
; nor this line
two
)
/*
::hidden::not imported
*/
#Hotstring C *
::Dflt::default options
#Hotstring C0 *0
::same::same
::pct::
(% Join
100% sure
 ok
)
