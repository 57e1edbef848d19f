// The mail service of this platform: every operation answers that nothing is there and nothing can be
// done; the mail object's finds, removals and clears work on the entries it holds, each destroyed as it
// leaves; one mail object serves the run, and the engine's shutdown reaches its hook.
#include "app/seams/Seams.h"
#include "app/seams/SubsystemSeams.h"
#include "net/InstallNetSeams.h"
#include "net/MailService.h"

#include <gtest/gtest.h>

namespace {

// Tests the mail classes both as they come, where operations report failure or emptiness, and with
// entries put in by a derived class. FilledMail writes counted contacts and emails straight into
// the containers of the mail object, whose finds, removals and clears are then tried by id. The
// counted types raise these two globals in their destructors, which shows when the mail object
// destroys an entry. The last test covers the shared object from GetMail() and the shutdown hook
// called through the seams.
int gDestroyedContacts = 0;
int gDestroyedEmails = 0;

struct CountedContact : CVGContactWin32 {
    // Counts a deletion through a base pointer as well, because the base destructor is virtual.
    ~CountedContact() override { ++gDestroyedContacts; }
};
struct CountedEmail : CVGAuthoredEmailWin32 {
    using CVGAuthoredEmailWin32::CVGAuthoredEmailWin32;
    ~CountedEmail() override { ++gDestroyedEmails; }
};

// A mail object that can hold entries, as a platform with mail would fill it.
class FilledMail : public CVGMailWin32 {
public:
    // The test never deletes the entry: it is left to the mail object, and the counters check that
    // it is destroyed.
    int32_t AddContact() {
        CountedContact* const contact = new CountedContact;
        contact->miUniqueID = GetNextUniqueID();
        mContacts[contact->miUniqueID] = contact;
        return contact->miUniqueID;
    }
    int32_t AddEmail(int32_t addressType) {
        CountedEmail* const email = new CountedEmail(addressType);
        email->miUniqueID = GetNextUniqueID();
        mAuthoredEmails[email->miUniqueID] = email;
        return email->miUniqueID;
    }
};

class MailServiceTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the counts start from zero whatever ran
    // before.
    MailServiceTest() {
        gDestroyedContacts = 0;
        gDestroyedEmails = 0;
    }
};

} // namespace

TEST_F(MailServiceTest, FixedAnswers) {
    CVGMailWin32 mail;
    mail.Initialize();
    EXPECT_FALSE(mail.BeginSession());
    EXPECT_FALSE(mail.EndSession());
    EXPECT_EQ(mail.SendAllEmails(), 0);
    EXPECT_EQ(mail.CreateEmail(2), -1);
    EXPECT_FALSE(mail.CheckMailbox(0));
    EXPECT_EQ(mail.GetNumMailboxEmails(0, 1, true), 0);
    // Starts at a wrong value, so the check for 0 proves that the call wrote it.
    int32_t count = 5;
    EXPECT_EQ(mail.GetMailboxEmailIDs(count, 1, 0, false), nullptr);
    EXPECT_EQ(count, 0);
    count = 5;
    mail.GetMailboxEmailNumAttachments(count, 0, 3);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(mail.DeleteMailboxEmail(0, 3));
    mail.Update();

    CVGContactWin32 contact;
    EXPECT_EQ(contact.GetName(), "");
    EXPECT_EQ(contact.miUniqueID, -1);
    EXPECT_EQ(contact.GetAddressType(), 0);

    CVGAuthoredEmailWin32 email(1);
    EXPECT_EQ(email.GetAddressType(), 1);
    email.SetSubject(String("Hello"));
    email.SetText(String("Text"));
    EXPECT_FALSE(email.AddRecipient(4));
    EXPECT_FALSE(email.AddFileAttachment(HandleBase()));
    EXPECT_FALSE(email.AddFileAttachment(String("photo.bmp")));
    // Being ready to send and sending are separate answers: this one is true although no recipient
    // was taken, and Send() still fails.
    EXPECT_TRUE(email.CanBeSent());
    EXPECT_FALSE(email.Send());

    CVGMailboxEmailWin32 received;
    EXPECT_EQ(received.GetSubject(), "");
    EXPECT_EQ(received.GetText(), "");
    EXPECT_EQ(received.GetNumAttachments(), 0);
    EXPECT_FALSE(received.SaveAttachmentAs(0, String("out.txt")));
}

TEST_F(MailServiceTest, FindsRemovalsAndClears) {
    {
        // The inner block ends the mail object's life before the last two checks, which count what
        // its destructor destroyed.
        FilledMail mail;
        const int32_t first = mail.AddContact();
        const int32_t second = mail.AddContact();
        const int32_t email = mail.AddEmail(0);
        const int32_t other = mail.AddEmail(2);
        // Contacts and emails draw ids from one sequence: the contacts get 1 and 2, the emails 3
        // and 4. So an id of one kind finds nothing among the other.
        EXPECT_EQ(first, 1);
        EXPECT_EQ(email, 3);
        ASSERT_NE(mail.FindContact(second).get(), nullptr);
        EXPECT_EQ(mail.FindContact(second)->miUniqueID, 2);
        EXPECT_EQ(mail.FindContact(email).get(), nullptr);
        EXPECT_EQ(mail.FindAuthoredEmail(other)->GetAddressType(), 2);
        EXPECT_EQ(mail.FindAuthoredEmail(first).get(), nullptr);

        Set<int32_t> ids;
        // A stray id put in beforehand shows that GetContactIDs() replaces the set's content and
        // does not add to it.
        ids.insert(99);
        mail.GetContactIDs(ids);
        EXPECT_EQ(ids.size(), 2u);
        EXPECT_EQ(ids.count(1), 1u);
        EXPECT_EQ(ids.count(2), 1u);
        EXPECT_EQ(ids.count(99), 0u);

        mail.RemoveAuthoredEmail(email);
        EXPECT_EQ(gDestroyedEmails, 1);
        EXPECT_EQ(mail.FindAuthoredEmail(email).get(), nullptr);
        // Removing an id that is already gone does nothing, so the count stays at 1.
        mail.RemoveAuthoredEmail(email);
        EXPECT_EQ(gDestroyedEmails, 1);

        mail.ClearContacts();
        EXPECT_EQ(gDestroyedContacts, 2);
        mail.GetContactIDs(ids);
        EXPECT_TRUE(ids.empty());
        // Leaves one contact for the destructor, beside the email never removed: in the end 1 + 1
        // = 2 emails and 2 + 1 = 3 contacts are destroyed.
        mail.AddContact();
    }
    // The destructor clears what is left.
    EXPECT_EQ(gDestroyedEmails, 2);
    EXPECT_EQ(gDestroyedContacts, 3);
}

TEST_F(MailServiceTest, OneMailObjectAndItsShutdownHook) {
    EXPECT_EQ(&GetMail(), &GetMail());
    EXPECT_NE(dynamic_cast<CVGMailWin32*>(&GetMail()), nullptr);
    InstallNetSeams();
    gNetSeams.MailServiceShutdown();
    // The shared object must still answer after its shutdown hook has run.
    EXPECT_FALSE(GetMail().BeginSession());
    ResetAllSeams();
}
