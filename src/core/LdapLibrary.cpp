// The functions of the directory client library (libldap) that the directory macro
// command calls, each forwarding to the library opened on the first call
// (core/LazyLibrary.h). Without the library each answers LDAP_NOT_SUPPORTED, and
// ldap_err2string the reason the library is missing.

#include "core/LazyLibrary.h"
#include "LibraryNames.h"

#include <ldap.h>

namespace {

TLazyLibrary& LdapLib()
{
    static TLazyLibrary library("the directory library", QUILLET_LDAP_SONAME);
    return library;
}

} // namespace

extern "C" {

int ldap_initialize(LDAP** ld, const char* url)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_initialize);
    return real ? real(ld, url) : LDAP_NOT_SUPPORTED;
}

int ldap_set_option(LDAP* ld, int option, const void* value)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_set_option);
    return real ? real(ld, option, value) : LDAP_OPT_ERROR;
}

int ldap_start_tls_s(LDAP* ld, LDAPControl** server, LDAPControl** client)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_start_tls_s);
    return real ? real(ld, server, client) : LDAP_NOT_SUPPORTED;
}

int ldap_sasl_bind_s(LDAP* ld, const char* dn, const char* mechanism, berval* cred, LDAPControl** server,
                     LDAPControl** client, berval** serverCred)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_sasl_bind_s);
    return real ? real(ld, dn, mechanism, cred, server, client, serverCred) : LDAP_NOT_SUPPORTED;
}

int ldap_search_ext_s(LDAP* ld, const char* base, int scope, const char* filter, char** attrs, int attrsOnly,
                      LDAPControl** server, LDAPControl** client, timeval* timeout, int sizeLimit, LDAPMessage** res)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_search_ext_s);
    return real ? real(ld, base, scope, filter, attrs, attrsOnly, server, client, timeout, sizeLimit, res)
                : LDAP_NOT_SUPPORTED;
}

LDAPMessage* ldap_first_entry(LDAP* ld, LDAPMessage* chain)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_first_entry);
    return real ? real(ld, chain) : nullptr;
}

char* ldap_first_attribute(LDAP* ld, LDAPMessage* entry, BerElement** ber)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_first_attribute);
    return real ? real(ld, entry, ber) : nullptr;
}

berval** ldap_get_values_len(LDAP* ld, LDAPMessage* entry, const char* target)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_get_values_len);
    return real ? real(ld, entry, target) : nullptr;
}

void ldap_value_free_len(berval** values)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_value_free_len);
    if (real)
        real(values);
}

void ldap_memfree(void* p)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_memfree);
    if (real)
        real(p);
}

int ldap_msgfree(LDAPMessage* message)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_msgfree);
    return real ? real(message) : LDAP_NOT_SUPPORTED;
}

int ldap_unbind_ext_s(LDAP* ld, LDAPControl** server, LDAPControl** client)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_unbind_ext_s);
    return real ? real(ld, server, client) : LDAP_NOT_SUPPORTED;
}

char* ldap_err2string(int err)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ldap_err2string);
    return real ? real(err) : const_cast<char*>(LdapLib().Error());
}

// liblber comes with libldap: the library's handle finds it among its dependencies.
void ber_free(BerElement* ber, int freeBuffer)
{
    LAZY_LIBRARY_FUNCTION(LdapLib(), ber_free);
    if (real)
        real(ber, freeBuffer);
}

} // extern "C"
