; comment
#Hotstring EndChars -
::btw::by the way
:*:sig::Best regards
:?:ing::ings
::a::x ; note
::addr::
(
Line 1
Line 2
)
::z::zz
