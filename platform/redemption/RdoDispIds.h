// The late-bound contract of the session library: the dispatch identifiers each of its object
// kinds answers, and the property tags and argument values its callers pass. The objects of this
// layer and every caller name members only through these constants, so a call leads by name to
// what serves it.
//
// Identifiers are per object kind (2 is LoggedOn on the session, Count on the stores and
// GetIDsFromNames on a store or message), so each name carries its kind. Where one number means
// the same on several kinds, it is defined once and each kind names it.
#pragma once

#include <cstdint>

#include "platform/com/ComError.h"

namespace platform::redemption {

using com::DISPID;

// Members shared alike by several kinds.
inline constexpr DISPID DISPID_COLLECTION_COUNT = 80;  // recipients, attachments, address entries
inline constexpr DISPID DISPID_FIELDS = 3;           // a property by tag or name: store, message, attachment
inline constexpr DISPID DISPID_GETIDSFROMNAMES = 2;  // store, message
inline constexpr DISPID DISPID_SAVE = 6;             // store, folder, message, attachment

// Session ("Redemption.RDOSession").
inline constexpr DISPID DISPID_SESSION_LOGGEDON = 2;
inline constexpr DISPID DISPID_SESSION_LOGON = 4;
inline constexpr DISPID DISPID_SESSION_STORES = 6;
inline constexpr DISPID DISPID_SESSION_ADDRESSBOOK = 8;
inline constexpr DISPID DISPID_SESSION_GETMESSAGEFROMID = 9;
inline constexpr DISPID DISPID_SESSION_GETFOLDERFROMID = 10;
inline constexpr DISPID DISPID_SESSION_GETSTOREFROMID = 11;
inline constexpr DISPID DISPID_SESSION_LOGOFF = 18;

// Stores collection.
inline constexpr DISPID DISPID_STORES_ITEM = 0;
inline constexpr DISPID DISPID_STORES_COUNT = 2;

// Store.
inline constexpr DISPID DISPID_STORE_GETIDSFROMNAMES = DISPID_GETIDSFROMNAMES;
inline constexpr DISPID DISPID_STORE_FIELDS = DISPID_FIELDS;
inline constexpr DISPID DISPID_STORE_SAVE = DISPID_SAVE;
inline constexpr DISPID DISPID_STORE_GETFOLDERFROMID = 8;
inline constexpr DISPID DISPID_STORE_NAME = 10;
inline constexpr DISPID DISPID_STORE_ROOTFOLDER = 0x68;

// Folder.
inline constexpr DISPID DISPID_FOLDER_NAME = 0;
inline constexpr DISPID DISPID_FOLDER_SAVE = DISPID_SAVE;
inline constexpr DISPID DISPID_FOLDER_DEFAULTMESSAGECLASS = 7;
inline constexpr DISPID DISPID_FOLDER_ENTRYID = 9;
inline constexpr DISPID DISPID_FOLDER_STOREID = 12;
inline constexpr DISPID DISPID_FOLDER_ITEMS = 17;
inline constexpr DISPID DISPID_FOLDER_FOLDERS = 18;
inline constexpr DISPID DISPID_FOLDER_FOLDERPATH = 0x60040001;

// Folders collection (a folder's sub-folders).
inline constexpr DISPID DISPID_FOLDERS_ADD = 4;
inline constexpr DISPID DISPID_FOLDERS_GETFIRST = 5;
inline constexpr DISPID DISPID_FOLDERS_GETNEXT = 7;

// Items collection (a folder's messages) and its item table.
inline constexpr DISPID DISPID_ITEMS_COUNT = 1;
inline constexpr DISPID DISPID_ITEMS_ITEM = 9;
inline constexpr DISPID DISPID_ITEMS_ITEMTABLE = 13;
// This layer's own members, beyond the session library's: a folder run's message saves made
// durable in groups (platform/mailstore/SaveBatch.h). Begin opens the batch on the calling
// thread; Commit makes the group handed over at the call before durable and starts committing
// what was saved since in the background; End makes everything durable and closes the batch
// (as the collection's release does).
inline constexpr DISPID DISPID_ITEMS_BEGINSAVEBATCH = 0x7E01;
inline constexpr DISPID DISPID_ITEMS_COMMITSAVES = 0x7E02;
inline constexpr DISPID DISPID_ITEMS_ENDSAVEBATCH = 0x7E03;
inline constexpr DISPID DISPID_ITEMTABLE_EXECSQL = 0x6002000E;

// Message.
inline constexpr DISPID DISPID_MESSAGE_SUBJECT = 0;
inline constexpr DISPID DISPID_MESSAGE_GETIDSFROMNAMES = DISPID_GETIDSFROMNAMES;
inline constexpr DISPID DISPID_MESSAGE_FIELDS = DISPID_FIELDS;
inline constexpr DISPID DISPID_MESSAGE_COPYTO = 5;
inline constexpr DISPID DISPID_MESSAGE_SAVE = DISPID_SAVE;
inline constexpr DISPID DISPID_MESSAGE_FLAGICON = 23;
inline constexpr DISPID DISPID_MESSAGE_FLAGSTATUS = 25;
inline constexpr DISPID DISPID_MESSAGE_RECEIVEDBYNAME = 38;
inline constexpr DISPID DISPID_MESSAGE_RECEIVEDTIME = 41;
inline constexpr DISPID DISPID_MESSAGE_SENDEREMAILADDRESS = 50;
inline constexpr DISPID DISPID_MESSAGE_SENDERNAME = 52;
inline constexpr DISPID DISPID_MESSAGE_UNREAD = 65;
inline constexpr DISPID DISPID_MESSAGE_MOVE = 68;
inline constexpr DISPID DISPID_MESSAGE_ATTACHMENTS = 73;
inline constexpr DISPID DISPID_MESSAGE_RECIPIENTS = 77;
inline constexpr DISPID DISPID_MESSAGE_SESSION = 1007;

// Recipients collection and recipient.
inline constexpr DISPID DISPID_RECIPIENTS_ITEM = 4;
inline constexpr DISPID DISPID_RECIPIENTS_COUNT = DISPID_COLLECTION_COUNT;
inline constexpr DISPID DISPID_RECIPIENT_FIELDS = 1;

// Attachments collection.
inline constexpr DISPID DISPID_ATTACHMENTS_ITEMPROPERTY = 0;  // Item as a property get
inline constexpr DISPID DISPID_ATTACHMENTS_ITEM = 4;
inline constexpr DISPID DISPID_ATTACHMENTS_COUNT = DISPID_COLLECTION_COUNT;
inline constexpr DISPID DISPID_ATTACHMENTS_REMOVE = 84;
inline constexpr DISPID DISPID_ATTACHMENTS_ADD = 101;

// Attachment.
inline constexpr DISPID DISPID_ATTACHMENT_FIELDS = DISPID_FIELDS;
inline constexpr DISPID DISPID_ATTACHMENT_SAVE = DISPID_SAVE;
inline constexpr DISPID DISPID_ATTACHMENT_PATHNAME = 7;  // a link's path
inline constexpr DISPID DISPID_ATTACHMENT_TYPE = 9;
inline constexpr DISPID DISPID_ATTACHMENT_SAVEASFILE = 11;
inline constexpr DISPID DISPID_ATTACHMENT_CONTENTS = 13;
inline constexpr DISPID DISPID_ATTACHMENT_SIZE = 14;
inline constexpr DISPID DISPID_ATTACHMENT_DISPLAYNAME = 103;
inline constexpr DISPID DISPID_ATTACHMENT_FILENAME = 104;

// Address book, the entries picked in it, and an entry.
inline constexpr DISPID DISPID_ADDRESSBOOK_SHOWADDRESSBOOK = 10;
inline constexpr DISPID DISPID_ADDRESSENTRIES_ITEM = 0;
inline constexpr DISPID DISPID_ADDRESSENTRIES_COUNT = DISPID_COLLECTION_COUNT;
inline constexpr DISPID DISPID_ADDRESSENTRY_NAME = 0;
inline constexpr DISPID DISPID_ADDRESSENTRY_ADDRESS = 7;

// Attachment types (DISPID_ATTACHMENT_TYPE, and the type argument of DISPID_ATTACHMENTS_ADD).
inline constexpr std::int32_t ATTACH_BY_VALUE = 1;
inline constexpr std::int32_t ATTACH_BY_REFERENCE = 2;
inline constexpr std::int32_t ATTACH_BY_REF_ONLY = 4;
inline constexpr std::int32_t ATTACH_EMBEDDED_MSG = 5;

// The access asked when a store, folder or message is opened by entry identifier.
inline constexpr std::int32_t MAPI_BEST_ACCESS = 16;

// Named properties: the property set the suite's names live in, and the type that an id from
// DISPID_GETIDSFROMNAMES is combined with into a tag.
inline constexpr char PS_PUBLIC_STRINGS[] = "{00020329-0000-0000-C000-000000000046}";
inline constexpr std::int32_t PT_UNICODE = 0x001F;

// Property tags read and written by callers (_W: text in UTF-16; without: 8-bit text).
inline constexpr std::uint32_t PR_TRANSPORT_MESSAGE_HEADERS = 0x007D001E;
inline constexpr std::uint32_t PR_RECIPIENT_TYPE = 0x0C150003;
inline constexpr std::uint32_t PR_SENDER_NAME_W = 0x0C1A001F;
inline constexpr std::uint32_t PR_SENDER_ADDRTYPE_W = 0x0C1E001F;
inline constexpr std::uint32_t PR_SENDER_EMAIL_ADDRESS_W = 0x0C1F001F;
inline constexpr std::uint32_t PR_DISPLAY_TO_W = 0x0E04001F;
inline constexpr std::uint32_t PR_DISPLAY_NAME_W = 0x3001001F;
inline constexpr std::uint32_t PR_ADDRTYPE_W = 0x3002001F;
inline constexpr std::uint32_t PR_EMAIL_ADDRESS = 0x3003001E;
inline constexpr std::uint32_t PR_EMAIL_ADDRESS_W = 0x3003001F;
inline constexpr std::uint32_t PR_ATTACH_FILENAME_W = 0x3704001F;
inline constexpr std::uint32_t PR_ATTACH_LONG_FILENAME_W = 0x3707001F;
inline constexpr std::uint32_t PR_ATTACH_PATHNAME_W = 0x3708001F;
inline constexpr std::uint32_t PR_ATTACH_LONG_PATHNAME_W = 0x370D001F;
inline constexpr std::uint32_t PR_ATTACH_CONTENT_ID_W = 0x3712001F;
// The suite's own mark on a description text it attached: a text in the range of properties
// that never travel with a message, so the store keeps it in its records only and mail from
// outside cannot carry it.
inline constexpr std::uint32_t PR_TAVRIN_ATTACHMENT_INFO_W = 0x6100001F;
inline constexpr std::uint32_t PR_SMTP_ADDRESS = 0x39FE001E;
inline constexpr std::uint32_t PR_SMTP_ADDRESS_W = 0x39FE001F;

// Property names for DISPID_FIELDS: a tag by its schema name (the prefix, then the tag in eight
// hex digits), and a recipient's display name.
inline constexpr char DASL_PROPTAG_PREFIX[] = "http://schemas.microsoft.com/mapi/proptag/0x";
inline constexpr char DASL_DISPLAYNAME[] = "DAV:displayname";

}  // namespace platform::redemption
