// The mail object's finds, removals and clears, and the one mail object of the run.
#include "net/MailService.h"

// Looks up, removes and clears the contacts and authored e-mails a mail object owns through two
// maps keyed by id. Removal deletes the object itself, so a Ptr handed out earlier by a find does
// not keep it alive. The platform subclass adds its empty answers, and one static instance serves
// all callers.
CVGContact::~CVGContact() = default;
CVGAuthoredEmail::~CVGAuthoredEmail() = default;
CVGMailboxEmail::~CVGMailboxEmail() = default;

CVGMail::~CVGMail() {
    ClearAuthoredEmails();
    ClearContacts();
}

Ptr<CVGContact> CVGMail::FindContact(int32_t id) const {
    const auto found = mContacts.find(id);
    return found == mContacts.end() ? Ptr<CVGContact>() : found->second;
}

Ptr<CVGAuthoredEmail> CVGMail::FindAuthoredEmail(int32_t id) const {
    const auto found = mAuthoredEmails.find(id);
    return found == mAuthoredEmails.end() ? Ptr<CVGAuthoredEmail>() : found->second;
}

void CVGMail::GetContactIDs(Set<int32_t>& ids) const {
    ids.clear();
    for (const auto& entry : mContacts)
        ids.insert(entry.first);
}

void CVGMail::RemoveAuthoredEmail(int32_t id) {
    const auto found = mAuthoredEmails.find(id);
    if (found == mAuthoredEmails.end())
        return;
    // The pointer is taken out first, because the erase invalidates the iterator and its entry.
    CVGAuthoredEmail* const email = found->second.get();
    mAuthoredEmails.erase(found);
    delete email;
}

void CVGMail::ClearAuthoredEmails() {
    for (auto& entry : mAuthoredEmails)
        delete entry.second.get();
    mAuthoredEmails.clear();
}

void CVGMail::ClearContacts() {
    for (auto& entry : mContacts)
        delete entry.second.get();
    mContacts.clear();
}

bool CVGAuthoredEmailWin32::AddFileAttachment(HandleBase resource) {
    // The handle came by value, so this releases the call's own copy.
    resource.Clear();
    return false;
}

const int32_t* CVGMailWin32::GetMailboxEmailIDs(int32_t& count, int32_t, int32_t, bool) {
    count = 0;
    return nullptr;
}

CVGMail& GetMail() {
    // Built on the first call and destroyed at program exit.
    static CVGMailWin32 mail;
    return mail;
}
