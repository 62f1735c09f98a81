#pragma once
// Switches of this run that the command line sets for the whole process.

// Whether the program shows hints (tooltips of its windows and the hints of popup
// entries): "-nohints" switches them off.
inline bool& HintsShownFlag()
{
    static bool shown = true;
    return shown;
}
inline bool HintsShown()
{
    return HintsShownFlag();
}
inline void SetHintsShown(bool Value)
{
    HintsShownFlag() = Value;
}

// The feature marker: while it is set (the default) the captions of the floating
// folder toolbars and the form entry of the macro menu end with the program's name;
// "-form" clears it.
inline bool& FeatureMarkerFlag()
{
    static bool shown = true;
    return shown;
}
inline bool FeatureMarkerShown()
{
    return FeatureMarkerFlag();
}
inline void SetFeatureMarkerShown(bool Value)
{
    FeatureMarkerFlag() = Value;
}
