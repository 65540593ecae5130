-- The rule database: eleven tables whose column order is part of the format (every INSERT
-- lists no columns and every reader reads by position). Declared kinds: LONG is a 32-bit
-- Long Integer, SHORT a 16-bit Integer, YESNO a Yes/No value kept as 0 or 1, DATETIME a
-- Date/Time, TEXT a text of any length kept exactly as written. An Integer value outside
-- 16 bits is refused.

-- Several programs share the file: with a write-ahead log the readers never wait for the
-- writer and a rule's write costs one flush.
PRAGMA journal_mode = WAL;

CREATE TABLE Tavrin_Rule_Info (
    Rule_ID LONG PRIMARY KEY,
    Rule_Name TEXT,
    Rule_Priority LONG,
    Rule_Type LONG,
    Rule_Processing YESNO
);

CREATE TABLE Tavrin_Store_Folder (
    Rule_ID LONG,
    Store_Stamp TEXT,
    Folder_Path TEXT,
    Store_Entry_ID TEXT,
    Folder_Entry_ID TEXT
);
CREATE INDEX Tavrin_Store_Folder_Rule ON Tavrin_Store_Folder (Rule_ID);

CREATE TABLE Tavrin_Target_Folder (
    Rule_ID LONG PRIMARY KEY,
    Target_Folder TEXT,
    Create_Sub_Folder YESNO,
    Sub_Folder_Variables TEXT,
    Date_Format TEXT
);

CREATE TABLE Tavrin_File_Renaming (
    Rule_ID LONG PRIMARY KEY,
    Renaming_Mode SHORT CHECK (Renaming_Mode BETWEEN -32768 AND 32767),
    Name_Variables TEXT,
    Date_Format TEXT,
    If_File_Exists SHORT CHECK (If_File_Exists BETWEEN -32768 AND 32767),
    Counter_Format TEXT
);

CREATE TABLE Tavrin_Zip_Archive (
    Rule_ID LONG PRIMARY KEY,
    Zip_Mode SHORT CHECK (Zip_Mode BETWEEN -32768 AND 32767),
    Zip_Name_Variable TEXT,
    Zip_Password TEXT,
    Min_File_Size LONG,
    Excluded_File_Types TEXT,
    Date_Format TEXT
);

CREATE TABLE Tavrin_Attachment_Filter (
    Rule_ID LONG PRIMARY KEY,
    Filter_Flags LONG,
    Subject_List TEXT,
    File_Name_List TEXT,
    Sender_List TEXT,
    Recipient_List TEXT
);

CREATE TABLE Tavrin_Attachment_Filter_File_Size (
    Rule_ID LONG,
    Min_Size LONG,
    Max_Size LONG
);
CREATE INDEX Tavrin_Attachment_Filter_File_Size_Rule ON Tavrin_Attachment_Filter_File_Size (Rule_ID);

CREATE TABLE Tavrin_Attachment_Filter_Block (
    Rule_ID LONG,
    Category_Name TEXT,
    File_Types TEXT,
    Is_Exclude YESNO
);
CREATE INDEX Tavrin_Attachment_Filter_Block_Rule ON Tavrin_Attachment_Filter_Block (Rule_ID);

CREATE TABLE Tavrin_Action_On_Message (
    Rule_ID LONG PRIMARY KEY,
    Mark_Mode SHORT CHECK (Mark_Mode BETWEEN -32768 AND 32767),
    Flag_Color SHORT CHECK (Flag_Color BETWEEN -32768 AND 32767),
    Copy_Move_Mode SHORT CHECK (Copy_Move_Mode BETWEEN -32768 AND 32767),
    Reserved_Text TEXT,
    Target_Folder_Path TEXT,
    Target_Store_Entry_ID TEXT,
    Target_Folder_Entry_ID TEXT,
    Attachment_Action SHORT CHECK (Attachment_Action BETWEEN -32768 AND 32767)
);

CREATE TABLE Tavrin_Scheduling (
    Rule_ID LONG PRIMARY KEY,
    Is_Scheduled YESNO,
    Ignore_Processed YESNO,
    Skip_Rollback YESNO,
    No_End_Date SHORT CHECK (No_End_Date BETWEEN -32768 AND 32767),
    Week_Days LONG,
    Message_Selection TEXT,
    Start_Time DATETIME,
    Start_Date DATETIME,
    End_Date DATETIME
);

CREATE TABLE Tavrin_Other_Option (
    Rule_ID LONG PRIMARY KEY,
    Folder_Name_Token TEXT,
    File_Name_Token TEXT,
    Zip_Name_Token TEXT,
    Log_Mode SHORT CHECK (Log_Mode BETWEEN -32768 AND 32767),
    Failure_Only_Log SHORT CHECK (Failure_Only_Log BETWEEN -32768 AND 32767)
);
