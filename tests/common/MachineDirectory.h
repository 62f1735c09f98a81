#pragma once
// The tests never ask this machine's directory or its DNS: where a directory is found
// without settings, the test names the files and the loopback name server to read.

#include "core/Directory.h"

inline TDirectorySources NoMachineDirectory()
{
    TDirectorySources none;
    none.LdapConf.clear();
    none.SssdConf.clear();
    none.Krb5Conf.clear();
    none.ResolvConf.clear();
    none.LibLdapFiles = false;
    none.HostDomain = false;
    return none;
}
