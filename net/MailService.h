// The in-game mail service: the mail object with its contacts and authored e-mails, and the e-mails of
// a mailbox, each with the subclass of this platform. This platform offers no mail: its subclasses
// answer that nothing is there and nothing can be done, and no contact or e-mail is ever made here.
// One mail object exists for the whole run (GetMail); the engine's shutdown calls its shutdown hook.
#pragma once
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/UID.h"
#include "object/Handle.h"
#include "object/PropertySet.h"

#include <cstdint>

class CVGContact : public UID::Owner {
public:
    CVGContact() = default;
    ~CVGContact() override;
    virtual String GetName() const = 0;
    PropertySet& GetProperties() { return mProperties; }
    int32_t GetAddressType() const { return mAddressType; }

private:
    PropertySet mProperties; // the contact's own properties
    int32_t mAddressType = 0;
};

class CVGAuthoredEmail : public UID::Owner {
public:
    explicit CVGAuthoredEmail(int32_t addressType) : mAddressType(addressType) {}
    ~CVGAuthoredEmail() override;
    virtual void SetSubject(const String& subject) = 0;
    virtual void SetText(const String& text) = 0;
    virtual bool AddRecipient(int32_t contactId) = 0;
    // The attachment's handle is released whatever the answer.
    virtual bool AddFileAttachment(HandleBase resource) = 0;
    virtual bool AddFileAttachment(const String& fileName) = 0;
    virtual bool CanBeSent() const { return true; }
    virtual bool Send() = 0;
    int32_t GetAddressType() const { return mAddressType; }

private:
    int32_t mAddressType;
};

class CVGMailboxEmail : public UID::Owner {
public:
    ~CVGMailboxEmail() override;
    virtual String GetSubject() const = 0;
    virtual String GetText() const = 0;
    virtual int32_t GetNumAttachments() const = 0;
    virtual bool SaveAttachmentAs(int32_t index, const String& fileName) = 0;
};

class CVGMail : public UID::Generator {
public:
    CVGMail() = default;
    // Clears the authored e-mails and the contacts.
    ~CVGMail() override;
    CVGMail(const CVGMail&) = delete;
    CVGMail& operator=(const CVGMail&) = delete;

    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual bool BeginSession() = 0;
    virtual bool EndSession() = 0;
    // How many e-mails went.
    virtual int32_t SendAllEmails() = 0;
    // The new e-mail's id; UID::Owner::kNoID when none can be made.
    virtual int32_t CreateEmail(int32_t addressType) = 0;
    virtual bool CheckMailbox(int32_t mailbox) = 0;
    virtual int32_t GetNumMailboxEmails(int32_t mailbox, int32_t addressType, bool flag) = 0;
    // The ids of the mailbox's e-mails and their count; null and 0 when there are none.
    virtual const int32_t* GetMailboxEmailIDs(int32_t& count, int32_t mailbox, int32_t addressType,
                                              bool flag) = 0;
    virtual void GetMailboxEmailNumAttachments(int32_t& count, int32_t mailbox, int32_t emailId) = 0;
    virtual bool DeleteMailboxEmail(int32_t mailbox, int32_t emailId) = 0;
    virtual void Update() = 0;

    // Null when absent.
    Ptr<CVGContact> FindContact(int32_t id) const;
    Ptr<CVGAuthoredEmail> FindAuthoredEmail(int32_t id) const;
    // Empties the set first.
    void GetContactIDs(Set<int32_t>& ids) const;
    // The e-mail is destroyed.
    void RemoveAuthoredEmail(int32_t id);
    void ClearAuthoredEmails();
    void ClearContacts();

protected:
    // Owned: each entry is destroyed when it leaves its map.
    Map<int32_t, Ptr<CVGContact>> mContacts;
    Map<int32_t, Ptr<CVGAuthoredEmail>> mAuthoredEmails;
    bool mbFlag0 = false;
    bool mbFlag1 = false;
};

// This platform's answers.
class CVGContactWin32 : public CVGContact {
public:
    String GetName() const override { return String(); }
};

class CVGAuthoredEmailWin32 : public CVGAuthoredEmail {
public:
    using CVGAuthoredEmail::CVGAuthoredEmail;
    void SetSubject(const String&) override {}
    void SetText(const String&) override {}
    bool AddRecipient(int32_t) override { return false; }
    bool AddFileAttachment(HandleBase resource) override;
    bool AddFileAttachment(const String&) override { return false; }
    bool Send() override { return false; }
};

class CVGMailboxEmailWin32 : public CVGMailboxEmail {
public:
    String GetSubject() const override { return String(); }
    String GetText() const override { return String(); }
    int32_t GetNumAttachments() const override { return 0; }
    bool SaveAttachmentAs(int32_t, const String&) override { return false; }
};

class CVGMailWin32 : public CVGMail {
public:
    void Initialize() override {}
    void Shutdown() override {}
    bool BeginSession() override { return false; }
    bool EndSession() override { return false; }
    int32_t SendAllEmails() override { return 0; }
    int32_t CreateEmail(int32_t) override { return UID::Owner::kNoID; }
    bool CheckMailbox(int32_t) override { return false; }
    int32_t GetNumMailboxEmails(int32_t, int32_t, bool) override { return 0; }
    const int32_t* GetMailboxEmailIDs(int32_t& count, int32_t, int32_t, bool) override;
    void GetMailboxEmailNumAttachments(int32_t& count, int32_t, int32_t) override { count = 0; }
    bool DeleteMailboxEmail(int32_t, int32_t) override { return false; }
    void Update() override {}
};

// The one mail object of the run.
CVGMail& GetMail();
