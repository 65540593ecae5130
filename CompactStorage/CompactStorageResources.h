// The compaction tool's resources: its dialog templates, control ids and icons, drawn here.
#pragma once

// Dialogs.
constexpr int IDD_COMPACTSTORAGE_DIALOG = 102;
constexpr int IDD_PROGRESS_DIALOG = 129;
// The stop confirmation's copy of this program (common/windows/ConformationDlg.h).
constexpr int IDD_CONFORMATION_DIALOG = 131;

// Icons.
constexpr int IDR_MAINFRAME = 128;
constexpr int IDI_COMPACT_NOW = 130;
constexpr int IDI_CONFIRMATION = 132;

// Controls.
constexpr int IDC_STORE_LIST = 1000;
constexpr int IDC_ALL_STORAGES = 1001;
constexpr int IDC_SELECTED_STORAGES = 1002;
constexpr int IDC_STATUS_LIST = 1003;
constexpr int IDC_PROGRESS = 1004;

// The store dialog's and the progress window's templates; registering again does nothing.
void RegisterCompactStorageTemplates();
// Templates and icons, before any window exists.
void RegisterCompactStorageResources();
