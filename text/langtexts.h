#pragma once
// Typed access to the language texts: one id per built-in text, and per
// section a function per text named like its key (a key that is a C++
// keyword gets a trailing "_"). Texts selected by number (keypad letters,
// unit and prefix names, texts by position) have functions of their own.
//
// Every function returns the current text: the language file's, or the
// built-in English. Reading is safe from any thread, also while a language
// file loads; the returned reference stays valid for the whole run (a later
// load binds a new text, it does not change the one returned).

#include <cstdint>
#include <string>

namespace lang
{

// The sections in the order of a written language file; WavAnimation is
// built like the others but is not part of the store.
enum class SectionId : uint8_t {
    Localization,
    Alphabet,
    Keyboard,
    Common,
    SignalSource,
    Moduls,
    Buttons,
    DlgFind,
    Graph,
    Menu,
    MenuSensors,
    MenuGlobals,
    ShortcutsDlg,
    Profiles,
    RunupGlobals,
    RunupGlobalsTimeUnits,
    MenuBalancer,
    MenuBalancerSettings,
    MenuMeas,
    MenuAnalyzer,
    MenuProject,
    Launcher,
    Analyzer,
    Messages,
    MeasDlg,
    GlobalDlg,
    TrigDlg,
    TachoSensorDlg,
    SensorDlg,
    Balancer,
    BalancerError,
    BalancerProtocol,
    BalancerBasicDlg,
    BalancerRotorDlg,
    Error,
    DeviceMsg,
    GraphPropertiesDlg,
    SynchTable,
    RecordDlg,
    Recorder,
    MerolDlg,
    Merol,
    MCADlg,
    MCA,
    UnguoDlg,
    Unguo,
    BumpTest,
    BumpTestDlg,
    CalibDlg,
    Calib,
    Subtypes,
    DateFormat,
    DateTimeDlg,
    AboutDlg,
    InterfaceError,
    BufferError,
    IsoSettingsDlg,
    NotesDlg,
    PredefNotes,
    Stethoscope,
    StethoscopeDialog,
    BearingSettingsDlg,
    BearingDatabaseError,
    AnalyzerExport,
    OWX,
    SpeedDetection,
    Ultrasound,
    Camera,
    IRCamera,
    Galery,
    Calculator,
    BearingsCalculator,
    BeltFreqCalculator,
    GearboxCalculator,
    Limits,
    Advisor,
    WavAnimation,
};
inline constexpr int kBuiltinSectionCount = 77;

enum class TextId : uint16_t {
    Localization_Locale,
    Localization_CodePageNum,
    Localization_Keyboard,
    Alphabet_0,
    Alphabet_1,
    Alphabet_2,
    Alphabet_3,
    Alphabet_4,
    Alphabet_5,
    Alphabet_6,
    Alphabet_7,
    Alphabet_8,
    Alphabet_9,
    Keyboard_Enter,
    Keyboard_Esc,
    Keyboard_Back,
    Keyboard_Shift,
    Keyboard_Caps,
    Keyboard_Symbols,
    Keyboard_Left,
    Keyboard_Right,
    Keyboard_Delete,
    Keyboard_lower1,
    Keyboard_lower2,
    Keyboard_lower3,
    Keyboard_upper1,
    Keyboard_upper2,
    Keyboard_upper3,
    Keyboard_symbols1,
    Keyboard_symbols2,
    Keyboard_symbols3,
    Common_Amplitude,
    Common_Phase,
    Common_Speed,
    Common_LinearSpeed,
    Common_ChooseLinearSpeedUnit,
    Common_LineFrequency,
    Common_Mass,
    Common_Default,
    Common_on,
    Common_off,
    Common_yes,
    Common_no,
    Common_Empty,
    Common_Invalid,
    Common_Over,
    Common_DeleteQuestion,
    Common_Exists,
    Common_hourShortcut,
    Common_minuteShortcut,
    Common_secondShortcut,
    Common_UnitChanged,
    Common_IcpChanged,
    Common_SenssitivityChaged,
    Common_ManualEntry,
    Common_UsedSensor,
    Common_UsedSensors,
    Common_PrepositionOn_OnChannel,
    Common_OFFLINE,
    Common_revs,
    Common_or,
    Common_NewInterfaceInfo,
    Common_RestartNow,
    Common_Min,
    Common_Max,
    Common_Ref,
    Common_Wait,
    Common_Insert,
    Common_Enter,
    Common_Acceleration,
    Common_Velocity,
    Common_Displacement,
    Common_DisplacementLength,
    Common_Angle,
    Common_Area,
    Common_Current,
    Common_Energy,
    Common_Force,
    Common_Power,
    Common_Pressure,
    Common_Temperature,
    Common_Time,
    Common_Torque,
    Common_Voltage,
    Common_Volume,
    Common_VolumetricFlow,
    Common_Unit_2,
    Common_Unit_3,
    Common_Unit_4,
    Common_Unit_5,
    Common_Unit_6,
    Common_Unit_7,
    Common_Unit_8,
    Common_Unit_9,
    Common_Unit_10,
    Common_Unit_11,
    Common_Unit_12,
    Common_Unit_13,
    Common_Unit_14,
    Common_Unit_15,
    Common_Unit_18,
    Common_Unit_19,
    Common_Unit_20,
    Common_Unit_21,
    Common_Unit_22,
    Common_Unit_23,
    Common_Unit_24,
    Common_Unit_25,
    Common_Unit_26,
    Common_Unit_27,
    Common_Unit_28,
    Common_Unit_29,
    Common_Unit_30,
    Common_Unit_31,
    Common_Unit_32,
    Common_Unit_33,
    Common_Unit_34,
    Common_Unit_35,
    Common_Unit_36,
    Common_Unit_37,
    Common_Unit_38,
    Common_Unit_39,
    Common_Unit_40,
    Common_Unit_41,
    Common_Unit_42,
    Common_Unit_43,
    Common_Unit_44,
    Common_Unit_45,
    Common_Unit_46,
    Common_Unit_47,
    Common_Unit_48,
    Common_Unit_49,
    Common_Unit_50,
    Common_Unit_51,
    Common_Unit_52,
    Common_Unit_53,
    Common_Unit_54,
    Common_Unit_55,
    Common_Unit_56,
    Common_Unit_57,
    Common_Unit_58,
    Common_Unit_59,
    Common_Unit_60,
    Common_Unit_61,
    Common_Unit_62,
    Common_Unit_63,
    Common_Unit_64,
    Common_Unit_65,
    Common_Unit_66,
    Common_Unit_67,
    Common_Unit_68,
    Common_Unit_69,
    Common_Unit_70,
    Common_Unit_71,
    Common_Unit_72,
    Common_Unit_73,
    Common_Unit_74,
    Common_Unit_75,
    Common_Unit_76,
    Common_Unit_77,
    Common_Unit_78,
    Common_Unit_79,
    Common_Unit_80,
    Common_Unit_81,
    Common_Unit_82,
    Common_Unit_83,
    Common_Unit_84,
    Common_Unit_85,
    Common_Unit_86,
    Common_Unit_87,
    Common_Unit_88,
    Common_Unit_89,
    Common_Unit_90,
    Common_Unit_91,
    Common_Unit_92,
    Common_Unit_93,
    Common_Unit_94,
    Common_Unit_95,
    Common_Unit_96,
    Common_Unit_97,
    Common_Unit_98,
    Common_Unit_99,
    Common_Unit_100,
    Common_Unit_101,
    Common_Unit_102,
    Common_Unit_103,
    Common_Unit_104,
    Common_Unit_105,
    Common_Unit_106,
    Common_Unit_107,
    Common_Unit_108,
    Common_Unit_109,
    Common_Unit_110,
    Common_Unit_111,
    Common_Unit_112,
    Common_Unit_113,
    Common_Unit_114,
    Common_Unit_115,
    Common_Unit_116,
    Common_Unit_117,
    Common_Prefix_0,
    Common_Prefix_1,
    Common_Prefix_2,
    Common_Prefix_3,
    Common_Prefix_5,
    Common_Prefix_6,
    Common_Prefix_7,
    Common_Prefix_8,
    Common_Prefix_9,
    Common_Prefix_10,
    Common_Prefix_11,
    Common_Prefix_12,
    SignalSource_SignalSource,
    SignalSource_SelectSignalSource,
    SignalSource_Live,
    SignalSource_Demo,
    SignalSource_Record,
    SignalSource_Board,
    SignalSource_Wireless,
    Moduls_Analyzer,
    Moduls_Route,
    Moduls_Runup,
    Moduls_Balancer,
    Moduls_AdvBalancer,
    Moduls_Recorder,
    Moduls_Stethoscope,
    Moduls_MEROL,
    Moduls_Unguo,
    Moduls_Octave,
    Moduls_Calibration,
    Moduls_BumpTest,
    Moduls_Owx,
    Moduls_Tests,
    Moduls_Ultrasound,
    Moduls_IRCamera,
    Moduls_Camera,
    Moduls_Gallery,
    Moduls_MCSA,
    Buttons_PageUp,
    Buttons_PageDown,
    Buttons_PreviousModes,
    Buttons_NextModes,
    Buttons_MultiOn,
    Buttons_MultiOff,
    Buttons_SortOn,
    Buttons_SortOff,
    Buttons_Select,
    Buttons_SelectAll,
    Buttons_Deselect,
    Buttons_DeselectAll,
    Buttons_Delete,
    Buttons_DeleteAll,
    Buttons_BackSpace,
    Buttons_Start,
    Buttons_StartNext,
    Buttons_Stop,
    Buttons_Ok,
    Buttons_Open,
    Buttons_Save,
    Buttons_Cancel,
    Buttons_Back,
    Buttons_Forward,
    Buttons_Close,
    Buttons_Skip,
    Buttons_SkipAll,
    Buttons_Rewrite,
    Buttons_Rename,
    Buttons_Shift,
    Buttons_MinMaxGraph,
    Buttons_GraphProperties,
    Buttons_ArrowSwitch,
    Buttons_Tab,
    Buttons_Content,
    Buttons_Edit,
    Buttons_EditTrial,
    Buttons_EditSlidingBlocks,
    Buttons_EnterDF,
    Buttons_Trigger,
    Buttons_Properties,
    Buttons_SaveSelectionAs,
    Buttons_StandBy,
    Buttons_StopMeas,
    Buttons_RunMeas,
    Buttons_AlwaysRunMeas,
    Buttons_AlwaysNo,
    Buttons_AlwaysContinue,
    Buttons_Continue,
    Buttons_Yes,
    Buttons_No,
    Buttons_ViewActual,
    Buttons_ViewTrend,
    Buttons_Find,
    Buttons_NewTest,
    Buttons_PowerOff,
    Buttons_LogOff,
    Buttons_ExportLog,
    DlgFind_ItemNotExists,
    Graph_Zoom,
    Graph_Record,
    Graph_Control,
    Graph_SpectralWindow,
    Graph_Channel,
    Graph_Select,
    Graph_SelectChannel,
    Graph_Position,
    Graph_Trend,
    Graph_ZoomX,
    Graph_ZoomY,
    Graph_ZoomZ,
    Graph_MoveX,
    Graph_MoveY,
    Graph_MoveZ,
    Graph_Shift1,
    Graph_Length1,
    Graph_Shift2,
    Graph_Length2,
    Graph_Shift12,
    Graph_Length12,
    Graph_Cursor,
    Graph_DeltaX,
    Graph_Length,
    Graph_Of,
    Menu_Project,
    Menu_Set,
    Menu_Route,
    Menu_Machine,
    Menu_Level1,
    Menu_Level2,
    Menu_Point,
    Menu_Sensors,
    Menu_Update,
    Menu_Settings,
    Menu_MerolSettings,
    Menu_UnguoSettings,
    Menu_PlaybackSettings,
    Menu_MCSASettings,
    Menu_BumpTestSettings,
    Menu_Meas,
    Menu_Trend,
    Menu_Record,
    Menu_BalancerSettings,
    Menu_Global,
    Menu_MainScreen,
    Menu_CloseProject,
    Menu_Exit,
    MenuSensors_Ac,
    MenuSensors_Dc,
    MenuSensors_TachoExternal,
    MenuSensors_AllAc,
    MenuSensors_AllDc,
    MenuSensors_AllTachoExternal,
    MenuSensors_AllBearings,
    MenuSensors_AllIso,
    MenuSensors_SettlingProlongation,
    MenuGlobals_MENU,
    MenuGlobals_SETTINGS,
    MenuGlobals_RUN,
    MenuGlobals_About,
    MenuGlobals_Help,
    MenuGlobals_Profiles,
    MenuGlobals_TriggerSettings,
    MenuGlobals_GlobalSettings,
    MenuGlobals_Appearance,
    MenuGlobals_DateTime,
    MenuGlobals_Screenshot,
    MenuGlobals_ExportAll,
    MenuGlobals_PowerOff,
    MenuGlobals_Brightness,
    MenuGlobals_Display,
    MenuGlobals_Keyboard,
    MenuGlobals_Shortcuts,
    MenuGlobals_Calculator,
    ShortcutsDlg_NotUsed,
    Profiles_SelectProfile,
    Profiles_SaveSettingsQuestion,
    Profiles_SaveSettingsTo,
    Profiles_SaveSettingsAsNew,
    Profiles_Factory,
    Profiles_EnterProfileName,
    Profiles_ProfileCouldNotBeCreated,
    Profiles_ProfileDirectoryCouldNotBeCreated,
    Profiles_ProfileAlreadyExists,
    Profiles_SettingsSaved,
    Profiles_SettingsNotSaved,
    Profiles_SettingsLoaded,
    RunupGlobals_MaxMemorySizeMB,
    RunupGlobals_TimeUnit,
    RunupGlobals_Length,
    RunupGlobals_LengthUndef,
    RunupGlobals_TrendTimeAxis,
    RunupGlobals_TrendTimeAxisRelative,
    RunupGlobals_TrendTimeAxisRealTime,
    RunupGlobals_TrendLengthMinutes,
    RunupGlobals_TrendLengthMinutesAuto,
    RunupGlobalsTimeUnits_days,
    RunupGlobalsTimeUnits_hours,
    RunupGlobalsTimeUnits_minutes,
    RunupGlobalsTimeUnits_seconds,
    MenuBalancer_BalancingVectors,
    MenuBalancer_BalancingReport,
    MenuBalancer_TotalMass,
    MenuBalancerSettings_BasicSettings,
    MenuBalancerSettings_UnitsSettings,
    MenuBalancerSettings_RotorSettings,
    MenuMeas_NewAdvanced,
    MenuMeas_NewBasic,
    MenuMeas_Copy,
    MenuMeas_Edit,
    MenuMeas_Delete,
    MenuMeas_Info,
    MenuMeas_ExportToUff,
    MenuMeas_ExportToWav,
    MenuMeas_ExportToCsv,
    MenuMeas_ExportToCsvAll,
    MenuMeas_ExportToRecords,
    MenuMeas_ExportToKR7_DISC,
    MenuAnalyzer_NewSet,
    MenuAnalyzer_NewLevel1,
    MenuAnalyzer_NewLevel2,
    MenuAnalyzer_SetShortcut,
    MenuAnalyzer_Level1Shortcut,
    MenuAnalyzer_Level2Shortcut,
    MenuAnalyzer_ClearChecks,
    MenuAnalyzer_SaveData,
    MenuAnalyzer_ExportToAnalyzer,
    MenuAnalyzer_ExportToRunup,
    MenuAnalyzer_ExportToOnline,
    MenuAnalyzer_EnterSpeed,
    MenuAnalyzer_EnterLinearSpeed,
    MenuAnalyzer_CancelSpeed,
    MenuAnalyzer_CancelLinearSpeed,
    MenuAnalyzer_Lock,
    MenuAnalyzer_Unlock,
    MenuAnalyzer_locked,
    MenuProject_New,
    MenuProject_NewBumpTest,
    MenuProject_Copy,
    MenuProject_Export,
    MenuProject_ExportData,
    MenuProject_ExportProject,
    MenuProject_Rename,
    MenuProject_Delete,
    MenuProject_ClearData,
    MenuProject_ClearLastData,
    MenuProject_ClearLastDataQuestion,
    MenuProject_Notices,
    MenuProject_ProjectList,
    MenuProject_SortAlphabetically,
    Launcher_SelectMode,
    Launcher_SelectUpdate,
    Analyzer_Actual,
    Analyzer_TrendHistory,
    Analyzer_RouteList,
    Analyzer_MachineList,
    Analyzer_PointList,
    Analyzer_MeasList,
    Analyzer_Level1List,
    Analyzer_SetList,
    Analyzer_TrendList,
    Analyzer_Graph,
    Analyzer_NoMeasurement,
    Analyzer_Maximalized,
    Analyzer_RecordList,
    Messages_MemNotAvail,
    Messages_ExportAllOneQuestion,
    Messages_ExportAllBtn,
    Messages_ExportOneBtn,
    Messages_OverwriteQuestion,
    Messages_DownloadAndOverwriteInAnalyzer,
    Messages_DownloadAndOverwriteInRunup,
    Messages_MeasureAllEmptyQuestion,
    Messages_MeasureAllBtn,
    Messages_MeasureEmptyBtn,
    Messages_WrongName,
    Messages_GapChannelWarning,
    Messages_DeleteNotices,
    Messages_VirtualSensorEditing,
    Messages_NoticesNotOpened,
    Messages_NoticesNotSaved,
    Messages_BatteryLow,
    Messages_Converting,
    Messages_Convert,
    Messages_InvalidThChannel,
    Messages_CannotOpen,
    Messages_CannotAddItem,
    Messages_CannotCopyItem,
    Messages_CannotDeleteItem,
    Messages_CannotRewriteItem,
    Messages_CannotDeleteItems,
    Messages_CannotDeleteQlxItems,
    Messages_CannotEditItem,
    Messages_CannotEditQlxItems,
    Messages_CannotClearItem,
    Messages_CannotRenameItem,
    Messages_CannotRenameQlxItems,
    Messages_RecFromBegin,
    Messages_RecSelSaved,
    Messages_RecSelNotSaved,
    Messages_CheckingDisk,
    Messages_ClearingDisk,
    Messages_CheckingDiskErrorFixed,
    Messages_CheckingDiskErrorNotFixed,
    Messages_SignalBoardNotConnected,
    Messages_EnterValue,
    Messages_SensorPositionsUndefined,
    Messages_SensorPositionsError,
    Messages_FullDisk,
    Messages_PowerOffQuestion,
    Messages_LogOffQuestion,
    Messages_AutoPowerOff,
    Messages_LoadToQlxQuestion,
    Messages_SavingToQLx,
    Messages_LoadingFromQlx,
    Messages_RecordContainsDataRewrite,
    Messages_SaveData,
    Messages_SaveChangesQuestion,
    Messages_NoUpdateFiles,
    Messages_RecordAllChannelsOff,
    Messages_RecordError,
    Messages_AllRecordsProcessed,
    Messages_FileCouldNotBeCopied,
    Messages_RecordNotContainsAcChannel,
    Messages_RecordNotContainsDcChannel,
    Messages_RecordNotContainsTachoChannel,
    Messages_TachoPulsesPerRotationInvalidValue,
    Messages_ConnectedToPC,
    Messages_DisconnectUsbCable,
    Messages_SafelyRemoveWarning,
    Messages_IcpPowering,
    Messages_Closing,
    Messages_Saving,
    Messages_Loading,
    Messages_Clearing,
    Messages_Deleting,
    Messages_ClearingChecks,
    Messages_Copying,
    Messages_LoadingBitmaps,
    Messages_EnterName,
    Messages_EnterNewName,
    Messages_EnterUffName,
    Messages_EnterWavName,
    Messages_EnterWavFullscaleValue,
    Messages_EnterCsvName,
    Messages_EnterProjectName,
    Messages_EnterRouteName,
    Messages_EnterSetName,
    Messages_EnterPointName,
    Messages_EnterL1Name,
    Messages_EnterMachineName,
    Messages_EnterL2Name,
    Messages_EnterMeasName,
    Messages_InvalidName,
    Messages_Delete,
    Messages_DeleteItems,
    Messages_Clear,
    Messages_ClearItems,
    Messages_DeleteMeas,
    Messages_BalancerNotOpened,
    Messages_BadParam,
    Messages_Error,
    Messages_Warning,
    Messages_UnknownConstrain,
    Messages_IncompatibleValue,
    Messages_InvalidValue,
    Messages_InvalidText,
    Messages_MustBeGreater,
    Messages_MustBeLess,
    Messages_MustBeGreaterOrEq,
    Messages_MustBeLessOrEq,
    Messages_MustBeNotEq,
    Messages_ChannelsMustBeDifferent,
    Messages_ChannelsMustBeOnSameBoard,
    Messages_IncorrectChannels,
    Messages_UnknownDataType,
    Messages_UnrelatedUnits,
    Messages_InAdmissibleUnit,
    Messages_UnrelatedUnitsIntegration,
    Messages_ExternalTrigError,
    Messages_PulsesPerRotationInvalidValue,
    Messages_SpeedMultiplierError,
    Messages_AvgTrigError,
    Messages_TriggerControledError,
    Messages_NoMeasurableGraph,
    Messages_ProjectNotOpened,
    Messages_SensorDifference,
    Messages_MeasContainsData,
    Messages_MeasPlaceContainsData,
    Messages_SensorDifferenceCh,
    Messages_SensorDifferenceScript,
    Messages_SensorDifferenceInstrument,
    Messages_ExportConfigQuestion,
    Messages_SetBrightness,
    Messages_ErrCreatDir,
    Messages_ErrOpenFile,
    Messages_ErrReadFile,
    Messages_ErrWriteFile,
    Messages_ErrMoveFile,
    Messages_ErrGetFileStatus,
    Messages_ErrDelete,
    Messages_ErrSaveImage,
    Messages_KR7DiscNotFound,
    Messages_ImageStorageDestFmt,
    Messages_ErrExportCsv,
    Messages_ErrReadingProject,
    Messages_EmptyProject,
    Messages_WrongLevel,
    Messages_ErrWritingScript,
    Messages_ErrStartingLinearization,
    Messages_ErrInitializingIir,
    Messages_ImportOk,
    Messages_ErrReadingCalibrationFile,
    Messages_ErrWritingCalibrationFile,
    Messages_ErrConvertingUnits,
    Messages_ErrCreatingProject,
    Messages_ErrCopyingProject,
    Messages_ErrRenamingProject,
    Messages_ErrClearingProject,
    Messages_ErrOpeningProject,
    Messages_ErrSavingProject,
    Messages_CalibrationOutOfDate,
    Messages_IcpOnWarning,
    Messages_ConfirmQuestion,
    Messages_DeleteFromFlashQuestion,
    Messages_DeleteFromFlashNotification,
    Messages_BasicMeasurements,
    Messages_InsertBasicMeasurement,
    Messages_DeleteBasicMeasurement,
    Messages_DeleteBasicMeasurementQuestion,
    Messages_ErrSaving,
    Messages_ErrLoading,
    Messages_LoadingBackup,
    Messages_ErrLoadingBackup,
    Messages_EnterDateTime,
    Messages_QR,
    Messages_ScanQR,
    Messages_Images,
    Messages_ErrorReadingQR,
    Messages_IncompatibleStructure,
    Messages_IncompatibleRoute,
    Messages_InadequateItem,
    Messages_CannotOpenWav,
    Messages_UnknownFormat,
    Messages_UnsuportedValueBitsPerSample,
    Messages_UnsuportedValueSampleRate,
    Messages_InstallingDriver,
    Messages_InstallingDriverSuccess,
    Messages_InstallingDriverFailed,
    Messages_Updating,
    Messages_UpdatingSuccess,
    Messages_UpdatingFailed,
    Messages_UpdateNotAllowed,
    Messages_InstrumentHwRequiresLaterVersion,
    MeasDlg_EditMeasurement,
    MeasDlg_DataType,
    MeasDlg_Duration,
    MeasDlg_Interval,
    MeasDlg_octave,
    MeasDlg_decade,
    MeasDlg_BandsPerInterval,
    MeasDlg_BandsPerOctave,
    MeasDlg_BandsPerDecade,
    MeasDlg_DataSubtype,
    MeasDlg_DataTypeWideband,
    MeasDlg_DataTypeDemodWideband,
    MeasDlg_DataTypeTime,
    MeasDlg_DataTypeDemodTime,
    MeasDlg_DataTypeOrbit,
    MeasDlg_DataTypeSmax,
    MeasDlg_DataTypeComplexSmax,
    MeasDlg_DataTypeSpec,
    MeasDlg_DataTypeCepstrum,
    MeasDlg_DataTypeDemodSpec,
    MeasDlg_DataTypeSpeed,
    MeasDlg_DataTypeZoktTime,
    MeasDlg_DataTypeZoktDemodTime,
    MeasDlg_DataTypeZoktDemodSpec,
    MeasDlg_DataTypeOrders,
    MeasDlg_DataTypeOrderSpectrum,
    MeasDlg_DataTypeFilteredOrbit,
    MeasDlg_DataTypeAps,
    MeasDlg_DataTypeFresp,
    MeasDlg_DataTypeDc,
    MeasDlg_DataTypeCenterLine,
    MeasDlg_DataTypeBinaryInput,
    MeasDlg_DataTypeOctaveSpectrum,
    MeasDlg_DataTypeSoundLevel,
    MeasDlg_DataTypeEqSoundLevel,
    MeasDlg_DataTypeMerol,
    MeasDlg_DataTypeMcsa,
    MeasDlg_DataTypePhaseShift,
    MeasDlg_DataTypeRecord,
    MeasDlg_DataTypeUltrasound,
    MeasDlg_DataTypeIRCamera,
    MeasDlg_DataTypeImage,
    MeasDlg_DataTypeDensity,
    MeasDlg_DataTypeMinMax,
    MeasDlg_DataTypeSorvuPoint,
    MeasDlg_DataTypeVfdBearing,
    MeasDlg_ManualEntry,
    MeasDlg_FullSpectrum,
    MeasDlg_Detect,
    MeasDlg_DetectRMS,
    MeasDlg_DetectPEAK,
    MeasDlg_Detect0P,
    MeasDlg_DetectPP,
    MeasDlg_DetectScaled0P,
    MeasDlg_DetectScaledPP,
    MeasDlg_DetectTrue0P,
    MeasDlg_DetectTruePP,
    MeasDlg_DetectCrest,
    MeasDlg_DetectKurtosis,
    MeasDlg_DetectAvg,
    MeasDlg_NumberOfChannels,
    MeasDlg_Channel,
    MeasDlg_ChannelA,
    MeasDlg_ChannelB,
    MeasDlg_ChannelX,
    MeasDlg_ChannelY,
    MeasDlg_ChannelZ,
    MeasDlg_AllChannels,
    MeasDlg_AllChannelsYes,
    MeasDlg_AllChannelsNo,
    MeasDlg_ZoomSpec,
    MeasDlg_CenterFreq,
    MeasDlg_Fmin,
    MeasDlg_FminNone,
    MeasDlg_Fmax,
    MeasDlg_Fmax_noband,
    MeasDlg_lospeed,
    MeasDlg_SamplingFreq,
    MeasDlg_byfmax,
    MeasDlg_oversampling,
    MeasDlg_Range,
    MeasDlg_DemodFmin,
    MeasDlg_DemodFmax,
    MeasDlg_TriggerControled,
    MeasDlg_Triggers,
    MeasDlg_Samples,
    MeasDlg_Avg,
    MeasDlg_Unit,
    MeasDlg_Lines,
    MeasDlg_Overlap,
    MeasDlg_ZoktSampling,
    MeasDlg_Order,
    MeasDlg_nearestpossible,
    MeasDlg_Orders,
    MeasDlg_FrespInput,
    MeasDlg_FrespOutput,
    MeasDlg_FrespResultType,
    MeasDlg_FrespResultTypeH1,
    MeasDlg_FrespResultTypeH2,
    MeasDlg_FrespResultTypeH3,
    MeasDlg_FrespResultTypePAS,
    MeasDlg_AvgType,
    MeasDlg_AvgTypeLinear,
    MeasDlg_AvgTypePeakHold,
    MeasDlg_AvgTypeTimeSynchro,
    MeasDlg_AvgTypeExponential,
    MeasDlg_AvgTypeMaximum,
    MeasDlg_AvgTypeMinimum,
    MeasDlg_AvgTypeMedian,
    MeasDlg_Win,
    MeasDlg_WinRectangular,
    MeasDlg_WinHanning,
    MeasDlg_WinTransient,
    MeasDlg_WinExponential,
    MeasDlg_WinFlatTop,
    MeasDlg_WinShift,
    MeasDlg_WinLength,
    MeasDlg_Resolution,
    MeasDlg_ResolutionFrequency,
    MeasDlg_ResolutionSpeed,
    MeasDlg_OctResolution,
    MeasDlg_OctFreqRange,
    MeasDlg_OctFrequencyWeighting,
    MeasDlg_OctFrequencyWeightingNone,
    MeasDlg_EqLevelTime,
    MeasDlg_Frequency,
    MeasDlg_Sampling,
    MeasDlg_SamplingFast,
    MeasDlg_SamplingStandard,
    MeasDlg_Warning,
    MeasDlg_Danger,
    MeasDlg_Ref100,
    MeasDlg_Multiplier,
    MeasDlg_SourceID,
    MeasDlg_PointDirection,
    MeasDlg_PointDirectionRadial,
    MeasDlg_PointDirectionAxial,
    MeasDlg_MachineId,
    MeasDlg_MachinePartId,
    MeasDlg_MinimumSpeed,
    MeasDlg_MaximumSpeed,
    MeasDlg_Threshold,
    MeasDlg_Component,
    MeasDlg_acdc,
    MeasDlg_ac,
    MeasDlg_dc,
    MeasDlg_OK,
    MeasDlg_user,
    MeasDlg_undef,
    GlobalDlg_RecPlaySpeed,
    GlobalDlg_RecPlaySpeedFast,
    GlobalDlg_RecPlaySpeedRealTime,
    GlobalDlg_RecAnalysisStart,
    GlobalDlg_RecAnalysisStartContinue,
    GlobalDlg_RecAnalysisStartBegin,
    GlobalDlg_RecAnalysisStartAgain,
    GlobalDlg_RecAnalysisStartAsk,
    GlobalDlg_WavEncoding,
    GlobalDlg_PCM16b,
    GlobalDlg_PCM24b,
    GlobalDlg_CursorType,
    GlobalDlg_CursorTypeLinear,
    GlobalDlg_CursorTypeMaxs,
    GlobalDlg_ColorScheme,
    GlobalDlg_ColorSchemeBlack,
    GlobalDlg_ColorSchemeWhite,
    GlobalDlg_ColorSchemeCreate,
    GlobalDlg_ButtonTextColor,
    GlobalDlg_ButtonTextColorBlack,
    GlobalDlg_ButtonTextColorWhite,
    GlobalDlg_Grid,
    GlobalDlg_AlignGraphs,
    GlobalDlg_PeakList,
    GlobalDlg_FreqUnit,
    GlobalDlg_SpeedUnit,
    GlobalDlg_PowerFrequency,
    GlobalDlg_PowerFrequencyUndef,
    GlobalDlg_PhaseRange,
    GlobalDlg_DateFormat,
    GlobalDlg_DisplayRouteValues,
    GlobalDlg_RouteAutosave,
    GlobalDlg_RouteAutoforward,
    GlobalDlg_RouteSTARTButton,
    GlobalDlg_RouteSTARTButtonStart,
    GlobalDlg_RouteSTARTButtonStartNext,
    GlobalDlg_CheckRouteSensors,
    GlobalDlg_DisplaySmallValues,
    GlobalDlg_IcpDelay,
    GlobalDlg_StopIfIcpError,
    GlobalDlg_Units,
    GlobalDlg_UnitsMetric,
    GlobalDlg_UnitsImperial,
    GlobalDlg_UnitsBoth,
    GlobalDlg_SpectraInCascade,
    GlobalDlg_Language,
    GlobalDlg_EnableTouchscreen,
    GlobalDlg_KeyboardBacklight,
    GlobalDlg_InterfaceStyle,
    GlobalDlg_InterfaceStyleOld,
    GlobalDlg_InterfaceStyleNew,
    GlobalDlg_UseRightButtons,
    GlobalDlg_AnglesCounting,
    GlobalDlg_withrotation,
    GlobalDlg_againstrotation,
    GlobalDlg_AnglesWithRotation,
    GlobalDlg_AnglesAgainstRotation,
    GlobalDlg_AnglesCountingError,
    GlobalDlg_DisplayTurnoff,
    GlobalDlg_DisplayTurnoffNever,
    GlobalDlg_IsoFilteringOrder,
    GlobalDlg_IsoFilteringOrderStandard,
    GlobalDlg_IsoFilteringOrderHigh,
    TrigDlg_TriggerMode,
    TrigDlg_AnalyzerTriggerMode,
    TrigDlg_TrigmodeSingle,
    TrigDlg_TrigmodeRetrig,
    TrigDlg_Trigger,
    TrigDlg_TriggerFreerun,
    TrigDlg_TriggerExternal,
    TrigDlg_TriggerTacho,
    TrigDlg_TriggerAmplitude,
    TrigDlg_TriggerManual,
    TrigDlg_TriggerManualSequential,
    TrigDlg_Pretrig,
    TrigDlg_RunupTriggerMode,
    TrigDlg_RunupModeAsap,
    TrigDlg_RunupModeSpeed,
    TrigDlg_RunupModeTime,
    TrigDlg_RunupModeTimeOrSpeed,
    TrigDlg_RunupModeManual,
    TrigDlg_RunupModeAsapAll,
    TrigDlg_RunupSpeed,
    TrigDlg_RunupTime,
    TrigDlg_RunupMinimumSpeed,
    TrigDlg_RunupMaximumSpeed,
    TrigDlg_TresholdLevel,
    TrigDlg_TresholdChannel,
    TrigDlg_UseAmplTacho,
    TrigDlg_AmplTachoHysteresis,
    TrigDlg_NegativeAveraging,
    TachoSensorDlg_TrigLevel,
    TachoSensorDlg_TrigEdge,
    TachoSensorDlg_TrigEdgeRising,
    TachoSensorDlg_TrigEdgeFalling,
    TachoSensorDlg_TachoPulsesPerRotation,
    TachoSensorDlg_MinSpeed,
    TachoSensorDlg_SpeedMul,
    SensorDlg_Type,
    SensorDlg_wired,
    SensorDlg_wireless,
    SensorDlg_SerialNumber,
    SensorDlg_undefinedsn,
    SensorDlg_Axis,
    SensorDlg_Name,
    SensorDlg_DcGapChannel,
    SensorDlg_DcGapChannelUndef,
    SensorDlg_Position,
    SensorDlg_PositionUndef,
    SensorDlg_Icp,
    SensorDlg_Sensitivity,
    SensorDlg_Unit,
    SensorDlg_Offset,
    SensorDlg_linearized,
    SensorDlg_SensorAlreadyDefined,
    SensorDlg_LoadParametersQuestion,
    SensorDlg_RewriteParametersQuestion,
    SensorDlg_ErrReadingSensorsList,
    SensorDlg_ErrWritingSensorsList,
    Balancer_InitialRunx,
    Balancer_TrialRunx,
    Balancer_CorrectionRunx,
    Balancer_EnterValues,
    Balancer_EnterTrial,
    Balancer_CorrectionWeightx,
    Balancer_Result,
    Balancer_WithTrial,
    Balancer_WithoutTrial,
    Balancer_Point,
    Balancer_Plane,
    Balancer_ResidualVibrations,
    Balancer_Ampl,
    Balancer_Phase,
    Balancer_Speed,
    Balancer_DF,
    Balancer_DFA,
    Balancer_DFP,
    Balancer_TrialWeight,
    Balancer_TrialWeightInPlane,
    Balancer_RecommendedTrial,
    Balancer_TrialPosition,
    Balancer_TrialComponent,
    Balancer_Angle,
    Balancer_SlidingBlock,
    Balancer_Component,
    Balancer_Arc,
    Balancer_ArcShortcut,
    Balancer_Effect,
    Balancer_Unbalance,
    Balancer_PermUnbalance,
    Balancer_InitUnbalance,
    Balancer_ResUnbalance,
    Balancer_InitQuality,
    Balancer_ResQuality,
    Balancer_InitUnbalanceAndQuality,
    Balancer_ResUnbalanceAndQuality,
    Balancer_DeleteExistingValues,
    Balancer_DeleteNext,
    Balancer_DeleteAll,
    Balancer_DeleteRunsAfterTrialRunQuestion,
    Balancer_SplitCorrectionWeight,
    Balancer_SetDefaultAngle,
    Balancer_ChangeComponents,
    Balancer_SetDefaultComponents,
    Balancer_EnterFirstAngle,
    Balancer_EnterSecondAngle,
    Balancer_EnterFirstComponent,
    Balancer_EnterSecondComponent,
    Balancer_Error,
    Balancer_Warning,
    Balancer_EnterSlidingBlocksAngles,
    Balancer_ChangeSomeSlidingBlocksPositions,
    BalancerError_UnstableOrUndefPhase,
    BalancerError_NoMoreRuns,
    BalancerError_TrialLowEffect,
    BalancerError_CannotContinue,
    BalancerError_AmplChangeVector,
    BalancerError_Speed,
    BalancerError_UndefVals,
    BalancerError_TrialNotDefined,
    BalancerError_AmplitudeError,
    BalancerError_DynamicFactorError,
    BalancerError_AmplUnitCouldNotBeChangedBecauseSpeed,
    BalancerError_SpeedError,
    BalancerProtocol_BalancingBy,
    BalancerProtocol_ProtocolBy,
    BalancerProtocol_Name,
    BalancerProtocol_DateTime,
    BalancerProtocol_Trial,
    BalancerProtocol_Trial2,
    BalancerProtocol_Notes,
    BalancerProtocol_measured,
    BalancerProtocol_entered,
    BalancerProtocol_NotUsed,
    BalancerProtocol_Saved,
    BalancerProtocol_NotSaved,
    BalancerProtocol_in_tolerance,
    BalancerProtocol_outof_tolerance,
    BalancerBasicDlg_Planes,
    BalancerBasicDlg_Points,
    BalancerBasicDlg_Image,
    BalancerBasicDlg_ImageUndef,
    BalancerBasicDlg_ImageOverhungRotor,
    BalancerBasicDlg_ImageIntermediateRotor,
    BalancerBasicDlg_ImageOutsideRotors,
    BalancerBasicDlg_Look,
    BalancerBasicDlg_LookRight,
    BalancerBasicDlg_LookLeft,
    BalancerBasicDlg_Rotation,
    BalancerBasicDlg_Rot,
    BalancerBasicDlg_RotationCW,
    BalancerBasicDlg_RotationCCW,
    BalancerBasicDlg_RotationUndef,
    BalancerBasicDlg_RemoveTrial,
    BalancerBasicDlg_RemoveTrialYes,
    BalancerBasicDlg_RemoveTrialNo,
    BalancerBasicDlg_KeepTrialQuestion,
    BalancerBasicDlg_KeepTrialQuestion2,
    BalancerBasicDlg_RemoveTrialInfo1,
    BalancerBasicDlg_KeepTrialInfo1,
    BalancerBasicDlg_RemoveTrialInfo2,
    BalancerBasicDlg_KeepTrialInfo2,
    BalancerBasicDlg_Components,
    BalancerBasicDlg_ComponentsAsPlane1,
    BalancerBasicDlg_ComponentsNone,
    BalancerBasicDlg_ComponentsEnterNumber,
    BalancerBasicDlg_PointChannel,
    BalancerBasicDlg_PointAChannel,
    BalancerBasicDlg_PointBChannel,
    BalancerBasicDlg_Measmode,
    BalancerBasicDlg_MeasmodeSingle,
    BalancerBasicDlg_MeasmodeOnlineMeter,
    BalancerBasicDlg_CorrectionWeights,
    BalancerBasicDlg_add,
    BalancerBasicDlg_remove,
    BalancerBasicDlg_slidingBlocks,
    BalancerBasicDlg_SlidingBlocksNumber,
    BalancerRotorDlg_Mass,
    BalancerRotorDlg_Radius,
    BalancerRotorDlg_EnterValue,
    BalancerRotorDlg_QualityGrade,
    BalancerRotorDlg_OperatingSpeed,
    BalancerRotorDlg_BalancingSpeed,
    BalancerRotorDlg_sameasbalancingspeed,
    Error_InputBufFull,
    Error_NoSpace,
    Error_MaxMeas,
    Error_EndOfRec,
    Error_Head,
    Error_Stream,
    Error_Icp,
    Error_Overload,
    Error_NoData,
    Error_HiSpeed,
    Error_LoSpeed,
    Error_NoSpeed,
    Error_NoTrig,
    Error_UnstableAmplitude,
    Error_UnstablePhase,
    Error_UnstableSpeed,
    Error_UnstableLineFreq,
    Error_Memory,
    Error_LineFreqError,
    Error_SetupError,
    Error_BordersCrossed,
    Error_MachineNotRunning,
    Error_ConditionNotMet,
    Error_SpeedConditionNotMet,
    Error_WaitingForControlButton,
    Error_NotAvailable,
    Error_ControllCellError,
    Error_Unknown,
    DeviceMsg_ReadingFromInput,
    DeviceMsg_MeasNotComplet,
    DeviceMsg_Measuring,
    DeviceMsg_ContinualSaving,
    DeviceMsg_WaitingTrig,
    DeviceMsg_WaitingTachoTrig,
    DeviceMsg_WaitingSpeed,
    DeviceMsg_WaitingExternalTrig,
    DeviceMsg_WaitingAmplitudeTrig,
    DeviceMsg_WaitingManualTrig,
    DeviceMsg_WaitingRetrig,
    DeviceMsg_WaitingSpeedRetrig,
    DeviceMsg_WaitingTimeRetrig,
    DeviceMsg_WaitingTimeOrSpeedRetrig,
    DeviceMsg_WaitingManualRetrig,
    DeviceMsg_WaitingRunupSpeed,
    DeviceMsg_NegativeAveragingInitialization,
    DeviceMsg_DontHit,
    DeviceMsg_PressEnterForTrig,
    DeviceMsg_PressEnterForRetrig,
    DeviceMsg_Init,
    DeviceMsg_Stopping,
    DeviceMsg_FinishingAveraging,
    DeviceMsg_WifiNotFound,
    DeviceMsg_WifiNotAvailable,
    DeviceMsg_DriverNotFound,
    DeviceMsg_HotspotNotCreated,
    DeviceMsg_DeviceNotFound,
    DeviceMsg_Disconnected,
    GraphPropertiesDlg_StatisticsTable,
    GraphPropertiesDlg_CursorPosition,
    GraphPropertiesDlg_CursorType,
    GraphPropertiesDlg_CursorTypeSingle,
    GraphPropertiesDlg_CursorTypeHarm,
    GraphPropertiesDlg_CursorTypeSideband,
    GraphPropertiesDlg_CursorTypeDelta,
    GraphPropertiesDlg_CursorTypePeriodic,
    GraphPropertiesDlg_PrimaryCursor,
    GraphPropertiesDlg_PrimaryCursorAmpl,
    GraphPropertiesDlg_PrimaryCursorPhase,
    GraphPropertiesDlg_PrimaryCursorCoh,
    GraphPropertiesDlg_PrimaryCursorReal,
    GraphPropertiesDlg_PrimaryCursorImag,
    GraphPropertiesDlg_PrimaryCursorA,
    GraphPropertiesDlg_PrimaryCursorB,
    GraphPropertiesDlg_PrimaryCursorX,
    GraphPropertiesDlg_PrimaryCursorY,
    GraphPropertiesDlg_AxisZ,
    GraphPropertiesDlg_AxisZTime,
    GraphPropertiesDlg_AxisZSpeed,
    GraphPropertiesDlg_AxisZRegular,
    GraphPropertiesDlg_OrderZ,
    GraphPropertiesDlg_OrderZFirstInFront,
    GraphPropertiesDlg_OrderZLastInFront,
    GraphPropertiesDlg_View,
    GraphPropertiesDlg_TimeViewLinear,
    GraphPropertiesDlg_TimeViewCircular,
    GraphPropertiesDlg_SpecViewAmplitude,
    GraphPropertiesDlg_SpecViewWaterfall,
    GraphPropertiesDlg_SpecViewFlat,
    GraphPropertiesDlg_SpecViewPhase,
    GraphPropertiesDlg_SpecViewTime,
    GraphPropertiesDlg_OrbitViewOrbit,
    GraphPropertiesDlg_CenterLineViewCenterline,
    GraphPropertiesDlg_OrbitViewAB,
    GraphPropertiesDlg_OrbitViewXY,
    GraphPropertiesDlg_ApsViewSingle,
    GraphPropertiesDlg_ApsViewAps_t,
    GraphPropertiesDlg_ApsViewAp_s,
    GraphPropertiesDlg_ApsViewAd_s,
    GraphPropertiesDlg_ApsViewPolar,
    GraphPropertiesDlg_ApsView3D,
    GraphPropertiesDlg_PhaseShiftViewLinear,
    GraphPropertiesDlg_PhaseShiftViewPolar,
    GraphPropertiesDlg_GraphLines,
    GraphPropertiesDlg_GraphLinesContinuous,
    GraphPropertiesDlg_GraphLinesDiscrete,
    GraphPropertiesDlg_GraphLinesBoth,
    GraphPropertiesDlg_OrdaTable,
    GraphPropertiesDlg_RangeDb,
    GraphPropertiesDlg_FrespViewAmplPhase,
    GraphPropertiesDlg_FrespViewRealImag,
    GraphPropertiesDlg_FrespViewNyquist,
    GraphPropertiesDlg_FrespViewAmpl,
    GraphPropertiesDlg_FrespViewPhase,
    GraphPropertiesDlg_FrespViewCoh,
    GraphPropertiesDlg_FrespViewTime,
    GraphPropertiesDlg_FrespViewAmplitudes,
    GraphPropertiesDlg_Display,
    GraphPropertiesDlg_DisplayValue,
    GraphPropertiesDlg_DisplayTrend,
    GraphPropertiesDlg_AxisX,
    GraphPropertiesDlg_AxisY,
    GraphPropertiesDlg_AxisLinear,
    GraphPropertiesDlg_AxisLogaritmic,
    GraphPropertiesDlg_AxisDb,
    GraphPropertiesDlg_Scale,
    GraphPropertiesDlg_XScaleMinimum,
    GraphPropertiesDlg_XScaleMaximum,
    GraphPropertiesDlg_ScaleMax,
    GraphPropertiesDlg_ScaleAuto,
    GraphPropertiesDlg_ScaleFix,
    GraphPropertiesDlg_SpeedPeriod,
    GraphPropertiesDlg_FTFPeriod,
    GraphPropertiesDlg_BSF2Period,
    GraphPropertiesDlg_BPFOPeriod,
    GraphPropertiesDlg_BPFIPeriod,
    GraphPropertiesDlg_SynchTable,
    GraphPropertiesDlg_FftOutput,
    GraphPropertiesDlg_AmplitudeSpectrum,
    GraphPropertiesDlg_PowerSpectrum,
    GraphPropertiesDlg_AmplitudeSpectralDensity,
    GraphPropertiesDlg_PowerSpectralDensity,
    GraphPropertiesDlg_EnergySpectralDensity,
    GraphPropertiesDlg_Order,
    GraphPropertiesDlg_GraphUnit,
    GraphPropertiesDlg_sameAsMeas,
    GraphPropertiesDlg_FrfFormat,
    GraphPropertiesDlg_default,
    GraphPropertiesDlg_accelerance,
    GraphPropertiesDlg_mobility,
    GraphPropertiesDlg_compliance,
    GraphPropertiesDlg_dynamicmass,
    GraphPropertiesDlg_mechanicalimpedance,
    GraphPropertiesDlg_dynamicstiffness,
    GraphPropertiesDlg_TimeAxisUnit,
    GraphPropertiesDlg_timeunit,
    GraphPropertiesDlg_degrees,
    GraphPropertiesDlg_HarmonicLines,
    GraphPropertiesDlg_SidebandLines,
    GraphPropertiesDlg_PeriodicLines,
    SynchTable_SubSynch,
    SynchTable_Synch,
    SynchTable_NonSynch,
    SynchTable_Elect,
    RecordDlg_EditRecord,
    RecordDlg_TrigsLost,
    RecordDlg_NoData,
    RecordDlg_Length,
    RecordDlg_Time,
    RecordDlg_Date,
    RecordDlg_FrequencyRange,
    RecordDlg_Group,
    RecordDlg_Pretrig,
    RecordDlg_RecTrigger,
    RecordDlg_RecTriggerFreerun,
    RecordDlg_RecTriggerExternal,
    RecordDlg_RecTriggerAmplitude,
    RecordDlg_RequiredTime,
    RecordDlg_RequiredTimeManuallyStopped,
    Recorder_RecPreviewLoading,
    Recorder_RecSavingSelection,
    Recorder_ExportToWav,
    Recorder_ExportToWavSettings,
    Recorder_Range,
    Recorder_RangeAuto,
    Recorder_RangeMax,
    Recorder_Mixer,
    Recorder_WavOverload,
    MerolDlg_Channel,
    MerolDlg_UseTacho,
    MerolDlg_UseTachoYes,
    MerolDlg_UseTachoNo,
    MerolDlg_Velfmin,
    MerolDlg_VelLimitsMultiplier,
    MerolDlg_Accfmin,
    MerolDlg_AccLimitsMultiplier,
    Merol_Settings,
    Merol_PercentDistribution,
    Merol_ConditionOk,
    Merol_ConditionWarning,
    Merol_ConditionDanger,
    Merol_Unbalance,
    Merol_Misalignment,
    Merol_Looseness,
    Merol_Other,
    Merol_BearingFailure,
    MCADlg__3Phases,
    MCADlg_Phase,
    MCADlg_Poles,
    MCADlg_RotorBars,
    MCADlg_LineFreq,
    MCADlg_SpeedFreq,
    MCADlg_detect,
    MCADlg_tacho,
    MCADlg_from,
    MCA_Rotor,
    MCA_Stator,
    MCA_Eccentricity,
    MCA_Ecc,
    MCA_PowerQuality,
    MCA_MotorOk,
    MCA_RotorWarning,
    MCA_RotorDanger,
    MCA_StatorWarning,
    MCA_StatorDanger,
    MCA_EccentricityWarning,
    MCA_EccentricityDanger,
    MCA_PowerQualityWarning,
    MCA_PowerQualityDanger,
    UnguoDlg_Channel,
    Unguo_Settings,
    Unguo_Grease,
    Unguo_Greased,
    Unguo_Of,
    BumpTest_BumpTestSettings,
    BumpTest_NewTest,
    BumpTest_PressStartForMeasuring,
    BumpTest_PressStartForMeasurementRepeating,
    BumpTest_MakeHits,
    BumpTest_Mesg3,
    BumpTestDlg_Channel,
    BumpTestDlg_Hits,
    BumpTestDlg_PretrigPercent,
    BumpTestDlg_AmplTrigLevelPewrcent,
    CalibDlg_Channel,
    CalibDlg_Fs,
    CalibDlg_NumberOfMeasurements,
    CalibDlg_PeriodsDisplayed,
    CalibDlg_ExportToCsv,
    CalibDlg_CsvPath,
    CalibDlg_Trigger,
    CalibDlg_TriggerAuto,
    CalibDlg_TriggerUser,
    CalibDlg_TriggerValue,
    CalibDlg_WaitForSettling,
    CalibDlg_Tolerance,
    CalibDlg_SettlingNS,
    CalibDlg_MeasNS,
    CalibDlg_UseDcCanceler,
    CalibDlg_UseFIR,
    CalibDlg_DeleteOldDataQuestion,
    CalibDlg_DataCouldNotBeDeleted,
    CalibDlg_Highpass,
    CalibDlg_Lowpass,
    CalibDlg_Integrations,
    CalibDlg_Envelope,
    Calib_Settings,
    Calib_ExportToCsv,
    Calib_CannotOpenCsvFile,
    Calib_InitializingTrig,
    Calib_SettlingSignal,
    Calib_Connect,
    Calib_Connected,
    Calib_ConnectionError,
    Calib_CorruptedCommand,
    Calib_UnknownCommand,
    Calib_UnknownCommandFormat,
    Subtypes_SelectRequiredMeasurement,
    Subtypes_GENERAL,
    Subtypes_SPEED,
    Subtypes_ISO_RMS,
    Subtypes_BEARING_RMS,
    Subtypes_LBEARING_RMS,
    Subtypes_OVERALL_RMS,
    Subtypes_ISO_0P,
    Subtypes_BEARING_0P,
    Subtypes_LBEARING_0P,
    Subtypes_OVERALL_0P,
    Subtypes_ISO_TIME,
    Subtypes_BEARING_TIME,
    Subtypes_LBEARING_TIME,
    Subtypes_OVERALL_TIME,
    Subtypes_ISO_SPEC,
    Subtypes_OVERALL_SPEC,
    DateFormat_YearShortcut,
    DateFormat_MonthShortcut,
    DateFormat_DayShortcut,
    DateTimeDlg_Year,
    DateTimeDlg_Month,
    DateTimeDlg_Day,
    DateTimeDlg_Hour,
    DateTimeDlg_Minute,
    DateTimeDlg_Second,
    AboutDlg_UptimeHours,
    AboutDlg_Capacity,
    AboutDlg_UsedSpace,
    AboutDlg_FreeSpace,
    AboutDlg_FlashCapacity,
    AboutDlg_FlashUsedSpace,
    AboutDlg_FlashFreeSpace,
    AboutDlg_Built,
    AboutDlg_Version,
    AboutDlg_Install,
    AboutDlg_CalibrationDate,
    AboutDlg_CalibrationExp,
    AboutDlg_Battery,
    AboutDlg_CPU,
    AboutDlg_Computer,
    AboutDlg_HwVersion,
    AboutDlg_Charger,
    AboutDlg_charging,
    InterfaceError_NoError,
    InterfaceError_SystError,
    InterfaceError_Eof,
    InterfaceError_BadVersion,
    InterfaceError_BadVersionConvertable,
    InterfaceError_BadArg,
    InterfaceError_UnknownLevel,
    InterfaceError_UnknownDatacell,
    InterfaceError_UnknownSpecWindow,
    InterfaceError_ItemExists,
    InterfaceError_InvalidItem,
    InterfaceError_InvalidPath,
    InterfaceError_InvalidName,
    InterfaceError_Unknown,
    InterfaceError_DirNotCreated,
    InterfaceError_DirNotDeleted,
    InterfaceError_ParrentNotFound,
    InterfaceError_ParrentBadLevel,
    InterfaceError_FileNotSpecified,
    InterfaceError_ValidityError,
    InterfaceError_StructSizeError,
    InterfaceError_EmptyProject,
    InterfaceError_Conversion,
    InterfaceError_NoSpace,
    InterfaceError_Write,
    InterfaceError_Read,
    InterfaceError_FileDescriptor,
    InterfaceError_CompatibilityError,
    InterfaceError_InvalidArgument,
    InterfaceError_NoData,
    InterfaceError_CorruptedData,
    InterfaceError_ItemNotFound,
    InterfaceError_ItemBadLevel,
    InterfaceError_ProjectLocked,
    BufferError_E1,
    BufferError_E2,
    BufferError_E3,
    BufferError_E4,
    BufferError_E5,
    BufferError_E6,
    BufferError_E7,
    BufferError_E8,
    BufferError_E9,
    BufferError_E10,
    BufferError_E11,
    BufferError_E12,
    BufferError_Eunknown,
    IsoSettingsDlg_IsoMachineGroup,
    IsoSettingsDlg_IsoMachineFoundation,
    IsoSettingsDlg_Group,
    IsoSettingsDlg_GroupUndef,
    IsoSettingsDlg_NotUsed,
    IsoSettingsDlg_Foundation,
    IsoSettingsDlg_FoundationRigid,
    IsoSettingsDlg_FoundationFlexible,
    IsoSettingsDlg_Group1,
    IsoSettingsDlg_Group2,
    IsoSettingsDlg_Group3,
    IsoSettingsDlg_Group4,
    NotesDlg_Select,
    NotesDlg_NewLine,
    NotesDlg_Add,
    NotesDlg_Edit,
    NotesDlg_EditText,
    NotesDlg_NotesList,
    NotesDlg_Delete,
    NotesDlg_EditNote,
    NotesDlg_UserFactory,
    NotesDlg_FactoryNotesList,
    NotesDlg_UserNotesList,
    PredefNotes_N0,
    PredefNotes_N1,
    PredefNotes_N2,
    PredefNotes_N3,
    PredefNotes_N4,
    PredefNotes_N5,
    PredefNotes_N6,
    PredefNotes_N7,
    PredefNotes_N8,
    PredefNotes_N9,
    PredefNotes_N10,
    PredefNotes_N11,
    PredefNotes_N12,
    PredefNotes_N13,
    PredefNotes_N14,
    PredefNotes_N15,
    PredefNotes_N16,
    PredefNotes_N17,
    PredefNotes_N18,
    PredefNotes_N19,
    PredefNotes_N20,
    PredefNotes_N21,
    PredefNotes_N22,
    PredefNotes_N23,
    PredefNotes_N24,
    PredefNotes_N25,
    Stethoscope_PeakLevel,
    Stethoscope_Buffering,
    Stethoscope_Volume,
    Stethoscope_PlaybackSettings,
    Stethoscope_Mute,
    Stethoscope_Unmute,
    Stethoscope_Left,
    Stethoscope_Right,
    StethoscopeDialog_PlaybackSpeed,
    StethoscopeDialog_Stereo,
    BearingSettingsDlg_Bearing,
    BearingSettingsDlg_BearingDesignation,
    BearingSettingsDlg_Reading,
    BearingSettingsDlg_Import,
    BearingSettingsDlg_Error,
    BearingSettingsDlg_BearingFaults,
    BearingSettingsDlg_BearingTypeDatabase,
    BearingSettingsDlg_BearingRotationRace,
    BearingSettingsDlg_RotationRaceIn,
    BearingSettingsDlg_RotationRaceOut,
    BearingSettingsDlg_NB,
    BearingSettingsDlg_BD,
    BearingSettingsDlg_PD,
    BearingSettingsDlg_FI,
    BearingSettingsDlg_FTF,
    BearingSettingsDlg_BSF,
    BearingSettingsDlg_BSF2,
    BearingSettingsDlg_BPFO,
    BearingSettingsDlg_BPFI,
    BearingDatabaseError_E1,
    BearingDatabaseError_E2,
    BearingDatabaseError_E3,
    BearingDatabaseError_E4,
    BearingDatabaseError_E5,
    BearingDatabaseError_E6,
    BearingDatabaseError_E7,
    BearingDatabaseError_E8,
    BearingDatabaseError_E9,
    AnalyzerExport_CannotOpen,
    AnalyzerExport_CannotExport,
    AnalyzerExport_ProjectIsStructured,
    AnalyzerExport_CannotSave,
    OWX_ButtonView,
    OWX_ButtonFit,
    OWX_ButtonSave,
    OWX_ButtonSave180,
    OWX_Button180On,
    OWX_Button180Off,
    OWX_ButtonStartAnimation,
    OWX_ButtonStopAnimation,
    OWX_ButtonEnterDirection,
    OWX_ButtonBlinkOn,
    OWX_ButtonBlinkOff,
    OWX_ButtonHideOn,
    OWX_ButtonHideOff,
    OWX_DirectionNumber,
    OWX_Direction,
    OWX_Point,
    OWX_Zoom,
    OWX_Move,
    OWX_Rotate,
    OWX_OWXSettings,
    OWX_Reference,
    OWX_Freq,
    OWX_VibrationScale,
    OWX_PlaybackSpeed,
    OWX_Scale,
    OWX_Speed,
    OWX_ParamChanged,
    OWX_RefDirNtf,
    OWX_DirsHidden,
    OWX_DirsBlinking,
    OWX_PhaseShift180,
    OWX_ProjectExists,
    OWX_RewriteGeometryQuestion,
    SpeedDetection_SpeedDetection,
    SpeedDetection_LineFreqDetection,
    SpeedDetection_LineFreqAndSpeedDetection,
    SpeedDetection_EnterLineFreq,
    SpeedDetection_EnterSpeedWarning,
    SpeedDetection_SpeedEntryRequired,
    SpeedDetection_LineFreqEntryRequired,
    SpeedDetection_SpeedCouldNotBeDetected,
    SpeedDetection_SpeedCouldNotBeMeasured,
    SpeedDetection_LineFreqCouldNotBeDetected,
    SpeedDetection_SpeedAndLineFreqCouldNotBeDetected,
    SpeedDetection_ImproperSensor,
    SpeedDetection_VibrationNotFound,
    Ultrasound_UltrasoundSettings,
    Ultrasound_ScaleMin,
    Ultrasound_ScaleMax,
    Ultrasound_Level,
    Ultrasound_ShockFactor,
    Ultrasound_Warning,
    Ultrasound_AutoScaleBtn,
    Camera_Capture,
    Camera_CameraNotConnected,
    Camera_ErrorWhileConnecting,
    Camera_ErrorWhileInitializing,
    Camera_ErrorWhileProcessing,
    Camera_ErrorWhileStartingPreview,
    Camera_ErrorWhileStoppingPreview,
    Camera_ErrorWhileStartingRecord,
    Camera_ErrorWhileStoppingRecord,
    Camera_ErrorWhileTakingPhoto,
    IRCamera_Min,
    IRCamera_Max,
    IRCamera_Cursor,
    IRCamera_Emissivity,
    IRCamera_ColorSpectrum,
    IRCamera_ColorSpectrumColored,
    IRCamera_ColorSpectrumBaW,
    IRCamera_Loading,
    IRCamera_Run,
    IRCamera_Pause,
    IRCamera_ExportRAW,
    IRCamera_IRCameraNotConnected,
    IRCamera_ErrorWhileOpening,
    IRCamera_ErrorWhileReadingData,
    IRCamera_ErrorWhileReadingImage,
    IRCamera_IRCameraNotInstalled,
    IRCamera_IRCameraCalibration,
    IRCamera_Calibrate,
    IRCamera_EnterTemperatureValue,
    IRCamera_CalibrationProcedure,
    IRCamera_CalibrationInfo,
    IRCamera_ResetCalibration,
    IRCamera_TemperatrureCalibration,
    IRCamera_IRCorrection,
    IRCamera_IRCorrectionInfo,
    IRCamera_IRCorrectionWarmUpMessage,
    IRCamera_CalibrationDone,
    IRCamera_ResetCompleted,
    Galery_Sort,
    Galery_byTimeFromNewest,
    Galery_byTimeFromOldest,
    Galery_byNameAZ,
    Galery_byNameZA,
    Calculator_CALCULATOR,
    Calculator_StandardCalculator,
    Calculator_ScientificCalculator,
    Calculator_UnitsConverter,
    Calculator_From,
    Calculator_To,
    Calculator_VIBRATIONCALCULATOR,
    Calculator_VibrationUnitsConverter,
    Calculator_BearingsCalculator,
    Calculator_BeltFrequencyCalculator,
    Calculator_GearboxCalculator,
    BearingsCalculator_Designation,
    BearingsCalculator_NmbBalls,
    BearingsCalculator_BallDiam,
    BearingsCalculator_PitchDiam,
    BearingsCalculator_ContactAngle,
    BeltFreqCalculator_DrivingSheaveSpeed,
    BeltFreqCalculator_DrivenSheaveSpeed,
    BeltFreqCalculator_DrivingSheaveDiameter,
    BeltFreqCalculator_DrivenSheaveDiameter,
    BeltFreqCalculator_BeltLength,
    BeltFreqCalculator_SheaveCentersDistance,
    BeltFreqCalculator_BeltFreq,
    GearboxCalculator_NmbOfTeeth,
    GearboxCalculator_GearmeshFreq,
    GearboxCalculator_OutputSpeed,
    GearboxCalculator_Stage,
    Limits_Limits,
    Limits_LimitValue,
    Limits_Type,
    Limits_TypeBrenk,
    Limits_TypeIso20816,
    Limits_TypeUser,
    Limits_TypeNone,
    Limits_LimitsMultiplier,
    Limits_Alarm,
    Limits_Ok,
    Limits_Warning,
    Limits_Alert,
    Limits_Danger,
    Limits_AddLimitValue,
    Limits_edit,
    Limits_delete,
    Limits_MsgNotSortLimits,
    Limits_MsgIsoSelGrpWrn,
    Advisor_MachineName,
    Advisor_MechanicalConditionOfMachine,
    Advisor_DetectedFaults,
    Advisor_ConditionsOfBearings,
    Advisor_machineMissingInfo,
    Advisor_machineInGoodCondition,
    Advisor_machineAproachingWarning,
    Advisor_machineSlightlyAboveWarning,
    Advisor_machineAboveWarning,
    Advisor_machineAproachingDanger,
    Advisor_machineSlightlyAboveDanger,
    Advisor_machineAboveDanger,
    Advisor_machineExtremeDanger,
    Advisor_allBearingsInGoodCondition,
    Advisor_bearingInGoodCondition,
    Advisor_bearingAproachingWarning,
    Advisor_bearingSlightlyAboveWarning,
    Advisor_bearingAboveWarning,
    Advisor_bearingAproachingDanger,
    Advisor_bearingSlightlyAboveDanger,
    Advisor_bearingAboveDanger,
    Advisor_bearingExtremeDanger,
    Advisor_severityAproachingWarning,
    Advisor_severitySlightlyAboveWarning,
    Advisor_severityAboveWarning,
    Advisor_severityAproachingDanger,
    Advisor_severitySlightlyAboveDanger,
    Advisor_severityAboveDanger,
    Advisor_severityExtremeDanger,
    Advisor_warningAdvice,
    Advisor_dangerAdvice,
    Advisor_speedNotDefined,
    Advisor_reasonMissingInfo,
    Advisor_Unbalance,
    Advisor_Looseness,
    Advisor_Misalignment,
    Advisor_OtherFault,
    Advisor_OtherFaultNotDescribed,
    Advisor_MisalignmentOrLooseness,
    Advisor_MisalignmentAndLooseness,
    Advisor_UnbalanceAndLooseness,
    Advisor_UnbalanceAndMisalignment,
    Advisor_UnbalanceAndMisalignmentOrLooseness,
    Advisor_UnbalanceMisalignmentAndLooseness,
    Advisor_DirectionNotDefined,
    Advisor_UnbalanceAdvice,
    Advisor_LoosenessAdvice,
    Advisor_MisalignmentAdvice,
    Advisor_OtherFaultAdvice,
    Advisor_MisalignmentAndLoosenessAdvice,
    Advisor_UnbalanceAndLoosenessAdvice,
    Advisor_UnbalanceAndMisalignmentAdvice,
    Advisor_UnbalanceMisalignmentAndLoosenessAdvice,
    Advisor_DirectionNotDefinedAdvice,
    Advisor_ManyBearings,
    Advisor_MachineConditionPercentChangeRef,
    Advisor_MachineConditionPercentChangeLast,
    Advisor_MachineConditionExtremeChangeRef,
    Advisor_MachineConditionExtremeChangeLast,
    Advisor_BearingConditionPercentChangeRef,
    Advisor_BearingConditionPercentChangeLast,
    Advisor_BearingConditionExtremeChangeRef,
    Advisor_BearingConditionExtremeChangeLast,
    Advisor_FaultSeverityPercentChangeRef,
    Advisor_FaultSeverityPercentChangeLast,
    Advisor_FaultSeverityExtremeChangeRef,
    Advisor_FaultSeverityExtremeChangeLast,
    WavAnimation_Control,
    WavAnimation_View,
    WavAnimation_Model,
    WavAnimation_ChannelForDirection,
    WavAnimation_ErrLoadingModel,
};
inline constexpr int kBuiltinTextCount = 1716;

// The current text of a built-in entry.
const std::wstring& text(TextId id);
// Its built-in English text.
const std::wstring& default_text(TextId id);
// The text at a position (from 0, in registration order) of a section;
// an empty text outside the section.
const std::wstring& text_at(SectionId section, int position);
// Keypad letters of a digit key 0 to 9 (section Alphabet); empty otherwise.
const std::wstring& alphabet_text(int digit);
// Long name of a unit by unit id (section Common); empty for the ids 0, 1,
// 16, 17 and every id outside 0 to 117, which have no registered name.
const std::wstring& unit_name_text(int unit_id);
// Name of a unit prefix by prefix index (section Common); empty for 4 (no
// prefix) and every index outside 0 to 12.
const std::wstring& prefix_name_text(int prefix);
// Code page of note and notice files without a byte-order mark, from the
// Localization texts of the last loaded language file (1252 by default).
int language_code_page();

// clang-format off
namespace Localization {
inline const std::wstring& Locale() { return ::lang::text(::lang::TextId::Localization_Locale); }
inline const std::wstring& CodePageNum() { return ::lang::text(::lang::TextId::Localization_CodePageNum); }
inline const std::wstring& Keyboard() { return ::lang::text(::lang::TextId::Localization_Keyboard); }
} // namespace Localization
namespace Alphabet {
} // namespace Alphabet
namespace Keyboard {
inline const std::wstring& Enter() { return ::lang::text(::lang::TextId::Keyboard_Enter); }
inline const std::wstring& Esc() { return ::lang::text(::lang::TextId::Keyboard_Esc); }
inline const std::wstring& Back() { return ::lang::text(::lang::TextId::Keyboard_Back); }
inline const std::wstring& Shift() { return ::lang::text(::lang::TextId::Keyboard_Shift); }
inline const std::wstring& Caps() { return ::lang::text(::lang::TextId::Keyboard_Caps); }
inline const std::wstring& Symbols() { return ::lang::text(::lang::TextId::Keyboard_Symbols); }
inline const std::wstring& Left() { return ::lang::text(::lang::TextId::Keyboard_Left); }
inline const std::wstring& Right() { return ::lang::text(::lang::TextId::Keyboard_Right); }
inline const std::wstring& Delete() { return ::lang::text(::lang::TextId::Keyboard_Delete); }
inline const std::wstring& lower1() { return ::lang::text(::lang::TextId::Keyboard_lower1); }
inline const std::wstring& lower2() { return ::lang::text(::lang::TextId::Keyboard_lower2); }
inline const std::wstring& lower3() { return ::lang::text(::lang::TextId::Keyboard_lower3); }
inline const std::wstring& upper1() { return ::lang::text(::lang::TextId::Keyboard_upper1); }
inline const std::wstring& upper2() { return ::lang::text(::lang::TextId::Keyboard_upper2); }
inline const std::wstring& upper3() { return ::lang::text(::lang::TextId::Keyboard_upper3); }
inline const std::wstring& symbols1() { return ::lang::text(::lang::TextId::Keyboard_symbols1); }
inline const std::wstring& symbols2() { return ::lang::text(::lang::TextId::Keyboard_symbols2); }
inline const std::wstring& symbols3() { return ::lang::text(::lang::TextId::Keyboard_symbols3); }
} // namespace Keyboard
namespace Common {
inline const std::wstring& Amplitude() { return ::lang::text(::lang::TextId::Common_Amplitude); }
inline const std::wstring& Phase() { return ::lang::text(::lang::TextId::Common_Phase); }
inline const std::wstring& Speed() { return ::lang::text(::lang::TextId::Common_Speed); }
inline const std::wstring& LinearSpeed() { return ::lang::text(::lang::TextId::Common_LinearSpeed); }
inline const std::wstring& ChooseLinearSpeedUnit() { return ::lang::text(::lang::TextId::Common_ChooseLinearSpeedUnit); }
inline const std::wstring& LineFrequency() { return ::lang::text(::lang::TextId::Common_LineFrequency); }
inline const std::wstring& Mass() { return ::lang::text(::lang::TextId::Common_Mass); }
inline const std::wstring& Default() { return ::lang::text(::lang::TextId::Common_Default); }
inline const std::wstring& on() { return ::lang::text(::lang::TextId::Common_on); }
inline const std::wstring& off() { return ::lang::text(::lang::TextId::Common_off); }
inline const std::wstring& yes() { return ::lang::text(::lang::TextId::Common_yes); }
inline const std::wstring& no() { return ::lang::text(::lang::TextId::Common_no); }
inline const std::wstring& Empty() { return ::lang::text(::lang::TextId::Common_Empty); }
inline const std::wstring& Invalid() { return ::lang::text(::lang::TextId::Common_Invalid); }
inline const std::wstring& Over() { return ::lang::text(::lang::TextId::Common_Over); }
inline const std::wstring& DeleteQuestion() { return ::lang::text(::lang::TextId::Common_DeleteQuestion); }
inline const std::wstring& Exists() { return ::lang::text(::lang::TextId::Common_Exists); }
inline const std::wstring& hourShortcut() { return ::lang::text(::lang::TextId::Common_hourShortcut); }
inline const std::wstring& minuteShortcut() { return ::lang::text(::lang::TextId::Common_minuteShortcut); }
inline const std::wstring& secondShortcut() { return ::lang::text(::lang::TextId::Common_secondShortcut); }
inline const std::wstring& UnitChanged() { return ::lang::text(::lang::TextId::Common_UnitChanged); }
inline const std::wstring& IcpChanged() { return ::lang::text(::lang::TextId::Common_IcpChanged); }
inline const std::wstring& SenssitivityChaged() { return ::lang::text(::lang::TextId::Common_SenssitivityChaged); }
inline const std::wstring& ManualEntry() { return ::lang::text(::lang::TextId::Common_ManualEntry); }
inline const std::wstring& UsedSensor() { return ::lang::text(::lang::TextId::Common_UsedSensor); }
inline const std::wstring& UsedSensors() { return ::lang::text(::lang::TextId::Common_UsedSensors); }
inline const std::wstring& PrepositionOn_OnChannel() { return ::lang::text(::lang::TextId::Common_PrepositionOn_OnChannel); }
inline const std::wstring& OFFLINE() { return ::lang::text(::lang::TextId::Common_OFFLINE); }
inline const std::wstring& revs() { return ::lang::text(::lang::TextId::Common_revs); }
inline const std::wstring& or_() { return ::lang::text(::lang::TextId::Common_or); }
inline const std::wstring& NewInterfaceInfo() { return ::lang::text(::lang::TextId::Common_NewInterfaceInfo); }
inline const std::wstring& RestartNow() { return ::lang::text(::lang::TextId::Common_RestartNow); }
inline const std::wstring& Min() { return ::lang::text(::lang::TextId::Common_Min); }
inline const std::wstring& Max() { return ::lang::text(::lang::TextId::Common_Max); }
inline const std::wstring& Ref() { return ::lang::text(::lang::TextId::Common_Ref); }
inline const std::wstring& Wait() { return ::lang::text(::lang::TextId::Common_Wait); }
inline const std::wstring& Insert() { return ::lang::text(::lang::TextId::Common_Insert); }
inline const std::wstring& Enter() { return ::lang::text(::lang::TextId::Common_Enter); }
inline const std::wstring& Acceleration() { return ::lang::text(::lang::TextId::Common_Acceleration); }
inline const std::wstring& Velocity() { return ::lang::text(::lang::TextId::Common_Velocity); }
inline const std::wstring& Displacement() { return ::lang::text(::lang::TextId::Common_Displacement); }
inline const std::wstring& DisplacementLength() { return ::lang::text(::lang::TextId::Common_DisplacementLength); }
inline const std::wstring& Angle() { return ::lang::text(::lang::TextId::Common_Angle); }
inline const std::wstring& Area() { return ::lang::text(::lang::TextId::Common_Area); }
inline const std::wstring& Current() { return ::lang::text(::lang::TextId::Common_Current); }
inline const std::wstring& Energy() { return ::lang::text(::lang::TextId::Common_Energy); }
inline const std::wstring& Force() { return ::lang::text(::lang::TextId::Common_Force); }
inline const std::wstring& Power() { return ::lang::text(::lang::TextId::Common_Power); }
inline const std::wstring& Pressure() { return ::lang::text(::lang::TextId::Common_Pressure); }
inline const std::wstring& Temperature() { return ::lang::text(::lang::TextId::Common_Temperature); }
inline const std::wstring& Time() { return ::lang::text(::lang::TextId::Common_Time); }
inline const std::wstring& Torque() { return ::lang::text(::lang::TextId::Common_Torque); }
inline const std::wstring& Voltage() { return ::lang::text(::lang::TextId::Common_Voltage); }
inline const std::wstring& Volume() { return ::lang::text(::lang::TextId::Common_Volume); }
inline const std::wstring& VolumetricFlow() { return ::lang::text(::lang::TextId::Common_VolumetricFlow); }
} // namespace Common
namespace SignalSource {
inline const std::wstring& SignalSource() { return ::lang::text(::lang::TextId::SignalSource_SignalSource); }
inline const std::wstring& SelectSignalSource() { return ::lang::text(::lang::TextId::SignalSource_SelectSignalSource); }
inline const std::wstring& Live() { return ::lang::text(::lang::TextId::SignalSource_Live); }
inline const std::wstring& Demo() { return ::lang::text(::lang::TextId::SignalSource_Demo); }
inline const std::wstring& Record() { return ::lang::text(::lang::TextId::SignalSource_Record); }
inline const std::wstring& Board() { return ::lang::text(::lang::TextId::SignalSource_Board); }
inline const std::wstring& Wireless() { return ::lang::text(::lang::TextId::SignalSource_Wireless); }
} // namespace SignalSource
namespace Moduls {
inline const std::wstring& Analyzer() { return ::lang::text(::lang::TextId::Moduls_Analyzer); }
inline const std::wstring& Route() { return ::lang::text(::lang::TextId::Moduls_Route); }
inline const std::wstring& Runup() { return ::lang::text(::lang::TextId::Moduls_Runup); }
inline const std::wstring& Balancer() { return ::lang::text(::lang::TextId::Moduls_Balancer); }
inline const std::wstring& AdvBalancer() { return ::lang::text(::lang::TextId::Moduls_AdvBalancer); }
inline const std::wstring& Recorder() { return ::lang::text(::lang::TextId::Moduls_Recorder); }
inline const std::wstring& Stethoscope() { return ::lang::text(::lang::TextId::Moduls_Stethoscope); }
inline const std::wstring& MEROL() { return ::lang::text(::lang::TextId::Moduls_MEROL); }
inline const std::wstring& Unguo() { return ::lang::text(::lang::TextId::Moduls_Unguo); }
inline const std::wstring& Octave() { return ::lang::text(::lang::TextId::Moduls_Octave); }
inline const std::wstring& Calibration() { return ::lang::text(::lang::TextId::Moduls_Calibration); }
inline const std::wstring& BumpTest() { return ::lang::text(::lang::TextId::Moduls_BumpTest); }
inline const std::wstring& Owx() { return ::lang::text(::lang::TextId::Moduls_Owx); }
inline const std::wstring& Tests() { return ::lang::text(::lang::TextId::Moduls_Tests); }
inline const std::wstring& Ultrasound() { return ::lang::text(::lang::TextId::Moduls_Ultrasound); }
inline const std::wstring& IRCamera() { return ::lang::text(::lang::TextId::Moduls_IRCamera); }
inline const std::wstring& Camera() { return ::lang::text(::lang::TextId::Moduls_Camera); }
inline const std::wstring& Gallery() { return ::lang::text(::lang::TextId::Moduls_Gallery); }
inline const std::wstring& MCSA() { return ::lang::text(::lang::TextId::Moduls_MCSA); }
} // namespace Moduls
namespace Buttons {
inline const std::wstring& PageUp() { return ::lang::text(::lang::TextId::Buttons_PageUp); }
inline const std::wstring& PageDown() { return ::lang::text(::lang::TextId::Buttons_PageDown); }
inline const std::wstring& PreviousModes() { return ::lang::text(::lang::TextId::Buttons_PreviousModes); }
inline const std::wstring& NextModes() { return ::lang::text(::lang::TextId::Buttons_NextModes); }
inline const std::wstring& MultiOn() { return ::lang::text(::lang::TextId::Buttons_MultiOn); }
inline const std::wstring& MultiOff() { return ::lang::text(::lang::TextId::Buttons_MultiOff); }
inline const std::wstring& SortOn() { return ::lang::text(::lang::TextId::Buttons_SortOn); }
inline const std::wstring& SortOff() { return ::lang::text(::lang::TextId::Buttons_SortOff); }
inline const std::wstring& Select() { return ::lang::text(::lang::TextId::Buttons_Select); }
inline const std::wstring& SelectAll() { return ::lang::text(::lang::TextId::Buttons_SelectAll); }
inline const std::wstring& Deselect() { return ::lang::text(::lang::TextId::Buttons_Deselect); }
inline const std::wstring& DeselectAll() { return ::lang::text(::lang::TextId::Buttons_DeselectAll); }
inline const std::wstring& Delete() { return ::lang::text(::lang::TextId::Buttons_Delete); }
inline const std::wstring& DeleteAll() { return ::lang::text(::lang::TextId::Buttons_DeleteAll); }
inline const std::wstring& BackSpace() { return ::lang::text(::lang::TextId::Buttons_BackSpace); }
inline const std::wstring& Start() { return ::lang::text(::lang::TextId::Buttons_Start); }
inline const std::wstring& StartNext() { return ::lang::text(::lang::TextId::Buttons_StartNext); }
inline const std::wstring& Stop() { return ::lang::text(::lang::TextId::Buttons_Stop); }
inline const std::wstring& Ok() { return ::lang::text(::lang::TextId::Buttons_Ok); }
inline const std::wstring& Open() { return ::lang::text(::lang::TextId::Buttons_Open); }
inline const std::wstring& Save() { return ::lang::text(::lang::TextId::Buttons_Save); }
inline const std::wstring& Cancel() { return ::lang::text(::lang::TextId::Buttons_Cancel); }
inline const std::wstring& Back() { return ::lang::text(::lang::TextId::Buttons_Back); }
inline const std::wstring& Forward() { return ::lang::text(::lang::TextId::Buttons_Forward); }
inline const std::wstring& Close() { return ::lang::text(::lang::TextId::Buttons_Close); }
inline const std::wstring& Skip() { return ::lang::text(::lang::TextId::Buttons_Skip); }
inline const std::wstring& SkipAll() { return ::lang::text(::lang::TextId::Buttons_SkipAll); }
inline const std::wstring& Rewrite() { return ::lang::text(::lang::TextId::Buttons_Rewrite); }
inline const std::wstring& Rename() { return ::lang::text(::lang::TextId::Buttons_Rename); }
inline const std::wstring& Shift() { return ::lang::text(::lang::TextId::Buttons_Shift); }
inline const std::wstring& MinMaxGraph() { return ::lang::text(::lang::TextId::Buttons_MinMaxGraph); }
inline const std::wstring& GraphProperties() { return ::lang::text(::lang::TextId::Buttons_GraphProperties); }
inline const std::wstring& ArrowSwitch() { return ::lang::text(::lang::TextId::Buttons_ArrowSwitch); }
inline const std::wstring& Tab() { return ::lang::text(::lang::TextId::Buttons_Tab); }
inline const std::wstring& Content() { return ::lang::text(::lang::TextId::Buttons_Content); }
inline const std::wstring& Edit() { return ::lang::text(::lang::TextId::Buttons_Edit); }
inline const std::wstring& EditTrial() { return ::lang::text(::lang::TextId::Buttons_EditTrial); }
inline const std::wstring& EditSlidingBlocks() { return ::lang::text(::lang::TextId::Buttons_EditSlidingBlocks); }
inline const std::wstring& EnterDF() { return ::lang::text(::lang::TextId::Buttons_EnterDF); }
inline const std::wstring& Trigger() { return ::lang::text(::lang::TextId::Buttons_Trigger); }
inline const std::wstring& Properties() { return ::lang::text(::lang::TextId::Buttons_Properties); }
inline const std::wstring& SaveSelectionAs() { return ::lang::text(::lang::TextId::Buttons_SaveSelectionAs); }
inline const std::wstring& StandBy() { return ::lang::text(::lang::TextId::Buttons_StandBy); }
inline const std::wstring& StopMeas() { return ::lang::text(::lang::TextId::Buttons_StopMeas); }
inline const std::wstring& RunMeas() { return ::lang::text(::lang::TextId::Buttons_RunMeas); }
inline const std::wstring& AlwaysRunMeas() { return ::lang::text(::lang::TextId::Buttons_AlwaysRunMeas); }
inline const std::wstring& AlwaysNo() { return ::lang::text(::lang::TextId::Buttons_AlwaysNo); }
inline const std::wstring& AlwaysContinue() { return ::lang::text(::lang::TextId::Buttons_AlwaysContinue); }
inline const std::wstring& Continue() { return ::lang::text(::lang::TextId::Buttons_Continue); }
inline const std::wstring& Yes() { return ::lang::text(::lang::TextId::Buttons_Yes); }
inline const std::wstring& No() { return ::lang::text(::lang::TextId::Buttons_No); }
inline const std::wstring& ViewActual() { return ::lang::text(::lang::TextId::Buttons_ViewActual); }
inline const std::wstring& ViewTrend() { return ::lang::text(::lang::TextId::Buttons_ViewTrend); }
inline const std::wstring& Find() { return ::lang::text(::lang::TextId::Buttons_Find); }
inline const std::wstring& NewTest() { return ::lang::text(::lang::TextId::Buttons_NewTest); }
inline const std::wstring& PowerOff() { return ::lang::text(::lang::TextId::Buttons_PowerOff); }
inline const std::wstring& LogOff() { return ::lang::text(::lang::TextId::Buttons_LogOff); }
inline const std::wstring& ExportLog() { return ::lang::text(::lang::TextId::Buttons_ExportLog); }
} // namespace Buttons
namespace DlgFind {
inline const std::wstring& ItemNotExists() { return ::lang::text(::lang::TextId::DlgFind_ItemNotExists); }
} // namespace DlgFind
namespace Graph {
inline const std::wstring& Zoom() { return ::lang::text(::lang::TextId::Graph_Zoom); }
inline const std::wstring& Record() { return ::lang::text(::lang::TextId::Graph_Record); }
inline const std::wstring& Control() { return ::lang::text(::lang::TextId::Graph_Control); }
inline const std::wstring& SpectralWindow() { return ::lang::text(::lang::TextId::Graph_SpectralWindow); }
inline const std::wstring& Channel() { return ::lang::text(::lang::TextId::Graph_Channel); }
inline const std::wstring& Select() { return ::lang::text(::lang::TextId::Graph_Select); }
inline const std::wstring& SelectChannel() { return ::lang::text(::lang::TextId::Graph_SelectChannel); }
inline const std::wstring& Position() { return ::lang::text(::lang::TextId::Graph_Position); }
inline const std::wstring& Trend() { return ::lang::text(::lang::TextId::Graph_Trend); }
inline const std::wstring& ZoomX() { return ::lang::text(::lang::TextId::Graph_ZoomX); }
inline const std::wstring& ZoomY() { return ::lang::text(::lang::TextId::Graph_ZoomY); }
inline const std::wstring& ZoomZ() { return ::lang::text(::lang::TextId::Graph_ZoomZ); }
inline const std::wstring& MoveX() { return ::lang::text(::lang::TextId::Graph_MoveX); }
inline const std::wstring& MoveY() { return ::lang::text(::lang::TextId::Graph_MoveY); }
inline const std::wstring& MoveZ() { return ::lang::text(::lang::TextId::Graph_MoveZ); }
inline const std::wstring& Shift1() { return ::lang::text(::lang::TextId::Graph_Shift1); }
inline const std::wstring& Length1() { return ::lang::text(::lang::TextId::Graph_Length1); }
inline const std::wstring& Shift2() { return ::lang::text(::lang::TextId::Graph_Shift2); }
inline const std::wstring& Length2() { return ::lang::text(::lang::TextId::Graph_Length2); }
inline const std::wstring& Shift12() { return ::lang::text(::lang::TextId::Graph_Shift12); }
inline const std::wstring& Length12() { return ::lang::text(::lang::TextId::Graph_Length12); }
inline const std::wstring& Cursor() { return ::lang::text(::lang::TextId::Graph_Cursor); }
inline const std::wstring& DeltaX() { return ::lang::text(::lang::TextId::Graph_DeltaX); }
inline const std::wstring& Length() { return ::lang::text(::lang::TextId::Graph_Length); }
inline const std::wstring& Of() { return ::lang::text(::lang::TextId::Graph_Of); }
} // namespace Graph
namespace Menu {
inline const std::wstring& Project() { return ::lang::text(::lang::TextId::Menu_Project); }
inline const std::wstring& Set() { return ::lang::text(::lang::TextId::Menu_Set); }
inline const std::wstring& Route() { return ::lang::text(::lang::TextId::Menu_Route); }
inline const std::wstring& Machine() { return ::lang::text(::lang::TextId::Menu_Machine); }
inline const std::wstring& Level1() { return ::lang::text(::lang::TextId::Menu_Level1); }
inline const std::wstring& Level2() { return ::lang::text(::lang::TextId::Menu_Level2); }
inline const std::wstring& Point() { return ::lang::text(::lang::TextId::Menu_Point); }
inline const std::wstring& Sensors() { return ::lang::text(::lang::TextId::Menu_Sensors); }
inline const std::wstring& Update() { return ::lang::text(::lang::TextId::Menu_Update); }
inline const std::wstring& Settings() { return ::lang::text(::lang::TextId::Menu_Settings); }
inline const std::wstring& MerolSettings() { return ::lang::text(::lang::TextId::Menu_MerolSettings); }
inline const std::wstring& UnguoSettings() { return ::lang::text(::lang::TextId::Menu_UnguoSettings); }
inline const std::wstring& PlaybackSettings() { return ::lang::text(::lang::TextId::Menu_PlaybackSettings); }
inline const std::wstring& MCSASettings() { return ::lang::text(::lang::TextId::Menu_MCSASettings); }
inline const std::wstring& BumpTestSettings() { return ::lang::text(::lang::TextId::Menu_BumpTestSettings); }
inline const std::wstring& Meas() { return ::lang::text(::lang::TextId::Menu_Meas); }
inline const std::wstring& Trend() { return ::lang::text(::lang::TextId::Menu_Trend); }
inline const std::wstring& Record() { return ::lang::text(::lang::TextId::Menu_Record); }
inline const std::wstring& BalancerSettings() { return ::lang::text(::lang::TextId::Menu_BalancerSettings); }
inline const std::wstring& Global() { return ::lang::text(::lang::TextId::Menu_Global); }
inline const std::wstring& MainScreen() { return ::lang::text(::lang::TextId::Menu_MainScreen); }
inline const std::wstring& CloseProject() { return ::lang::text(::lang::TextId::Menu_CloseProject); }
inline const std::wstring& Exit() { return ::lang::text(::lang::TextId::Menu_Exit); }
} // namespace Menu
namespace MenuSensors {
inline const std::wstring& Ac() { return ::lang::text(::lang::TextId::MenuSensors_Ac); }
inline const std::wstring& Dc() { return ::lang::text(::lang::TextId::MenuSensors_Dc); }
inline const std::wstring& TachoExternal() { return ::lang::text(::lang::TextId::MenuSensors_TachoExternal); }
inline const std::wstring& AllAc() { return ::lang::text(::lang::TextId::MenuSensors_AllAc); }
inline const std::wstring& AllDc() { return ::lang::text(::lang::TextId::MenuSensors_AllDc); }
inline const std::wstring& AllTachoExternal() { return ::lang::text(::lang::TextId::MenuSensors_AllTachoExternal); }
inline const std::wstring& AllBearings() { return ::lang::text(::lang::TextId::MenuSensors_AllBearings); }
inline const std::wstring& AllIso() { return ::lang::text(::lang::TextId::MenuSensors_AllIso); }
inline const std::wstring& SettlingProlongation() { return ::lang::text(::lang::TextId::MenuSensors_SettlingProlongation); }
} // namespace MenuSensors
namespace MenuGlobals {
inline const std::wstring& MENU() { return ::lang::text(::lang::TextId::MenuGlobals_MENU); }
inline const std::wstring& SETTINGS() { return ::lang::text(::lang::TextId::MenuGlobals_SETTINGS); }
inline const std::wstring& RUN() { return ::lang::text(::lang::TextId::MenuGlobals_RUN); }
inline const std::wstring& About() { return ::lang::text(::lang::TextId::MenuGlobals_About); }
inline const std::wstring& Help() { return ::lang::text(::lang::TextId::MenuGlobals_Help); }
inline const std::wstring& Profiles() { return ::lang::text(::lang::TextId::MenuGlobals_Profiles); }
inline const std::wstring& TriggerSettings() { return ::lang::text(::lang::TextId::MenuGlobals_TriggerSettings); }
inline const std::wstring& GlobalSettings() { return ::lang::text(::lang::TextId::MenuGlobals_GlobalSettings); }
inline const std::wstring& Appearance() { return ::lang::text(::lang::TextId::MenuGlobals_Appearance); }
inline const std::wstring& DateTime() { return ::lang::text(::lang::TextId::MenuGlobals_DateTime); }
inline const std::wstring& Screenshot() { return ::lang::text(::lang::TextId::MenuGlobals_Screenshot); }
inline const std::wstring& ExportAll() { return ::lang::text(::lang::TextId::MenuGlobals_ExportAll); }
inline const std::wstring& PowerOff() { return ::lang::text(::lang::TextId::MenuGlobals_PowerOff); }
inline const std::wstring& Brightness() { return ::lang::text(::lang::TextId::MenuGlobals_Brightness); }
inline const std::wstring& Display() { return ::lang::text(::lang::TextId::MenuGlobals_Display); }
inline const std::wstring& Keyboard() { return ::lang::text(::lang::TextId::MenuGlobals_Keyboard); }
inline const std::wstring& Shortcuts() { return ::lang::text(::lang::TextId::MenuGlobals_Shortcuts); }
inline const std::wstring& Calculator() { return ::lang::text(::lang::TextId::MenuGlobals_Calculator); }
} // namespace MenuGlobals
namespace ShortcutsDlg {
inline const std::wstring& NotUsed() { return ::lang::text(::lang::TextId::ShortcutsDlg_NotUsed); }
} // namespace ShortcutsDlg
namespace Profiles {
inline const std::wstring& SelectProfile() { return ::lang::text(::lang::TextId::Profiles_SelectProfile); }
inline const std::wstring& SaveSettingsQuestion() { return ::lang::text(::lang::TextId::Profiles_SaveSettingsQuestion); }
inline const std::wstring& SaveSettingsTo() { return ::lang::text(::lang::TextId::Profiles_SaveSettingsTo); }
inline const std::wstring& SaveSettingsAsNew() { return ::lang::text(::lang::TextId::Profiles_SaveSettingsAsNew); }
inline const std::wstring& Factory() { return ::lang::text(::lang::TextId::Profiles_Factory); }
inline const std::wstring& EnterProfileName() { return ::lang::text(::lang::TextId::Profiles_EnterProfileName); }
inline const std::wstring& ProfileCouldNotBeCreated() { return ::lang::text(::lang::TextId::Profiles_ProfileCouldNotBeCreated); }
inline const std::wstring& ProfileDirectoryCouldNotBeCreated() { return ::lang::text(::lang::TextId::Profiles_ProfileDirectoryCouldNotBeCreated); }
inline const std::wstring& ProfileAlreadyExists() { return ::lang::text(::lang::TextId::Profiles_ProfileAlreadyExists); }
inline const std::wstring& SettingsSaved() { return ::lang::text(::lang::TextId::Profiles_SettingsSaved); }
inline const std::wstring& SettingsNotSaved() { return ::lang::text(::lang::TextId::Profiles_SettingsNotSaved); }
inline const std::wstring& SettingsLoaded() { return ::lang::text(::lang::TextId::Profiles_SettingsLoaded); }
} // namespace Profiles
namespace RunupGlobals {
inline const std::wstring& MaxMemorySizeMB() { return ::lang::text(::lang::TextId::RunupGlobals_MaxMemorySizeMB); }
inline const std::wstring& TimeUnit() { return ::lang::text(::lang::TextId::RunupGlobals_TimeUnit); }
inline const std::wstring& Length() { return ::lang::text(::lang::TextId::RunupGlobals_Length); }
inline const std::wstring& LengthUndef() { return ::lang::text(::lang::TextId::RunupGlobals_LengthUndef); }
inline const std::wstring& TrendTimeAxis() { return ::lang::text(::lang::TextId::RunupGlobals_TrendTimeAxis); }
inline const std::wstring& TrendTimeAxisRelative() { return ::lang::text(::lang::TextId::RunupGlobals_TrendTimeAxisRelative); }
inline const std::wstring& TrendTimeAxisRealTime() { return ::lang::text(::lang::TextId::RunupGlobals_TrendTimeAxisRealTime); }
inline const std::wstring& TrendLengthMinutes() { return ::lang::text(::lang::TextId::RunupGlobals_TrendLengthMinutes); }
inline const std::wstring& TrendLengthMinutesAuto() { return ::lang::text(::lang::TextId::RunupGlobals_TrendLengthMinutesAuto); }
} // namespace RunupGlobals
namespace RunupGlobalsTimeUnits {
inline const std::wstring& days() { return ::lang::text(::lang::TextId::RunupGlobalsTimeUnits_days); }
inline const std::wstring& hours() { return ::lang::text(::lang::TextId::RunupGlobalsTimeUnits_hours); }
inline const std::wstring& minutes() { return ::lang::text(::lang::TextId::RunupGlobalsTimeUnits_minutes); }
inline const std::wstring& seconds() { return ::lang::text(::lang::TextId::RunupGlobalsTimeUnits_seconds); }
} // namespace RunupGlobalsTimeUnits
namespace MenuBalancer {
inline const std::wstring& BalancingVectors() { return ::lang::text(::lang::TextId::MenuBalancer_BalancingVectors); }
inline const std::wstring& BalancingReport() { return ::lang::text(::lang::TextId::MenuBalancer_BalancingReport); }
inline const std::wstring& TotalMass() { return ::lang::text(::lang::TextId::MenuBalancer_TotalMass); }
} // namespace MenuBalancer
namespace MenuBalancerSettings {
inline const std::wstring& BasicSettings() { return ::lang::text(::lang::TextId::MenuBalancerSettings_BasicSettings); }
inline const std::wstring& UnitsSettings() { return ::lang::text(::lang::TextId::MenuBalancerSettings_UnitsSettings); }
inline const std::wstring& RotorSettings() { return ::lang::text(::lang::TextId::MenuBalancerSettings_RotorSettings); }
} // namespace MenuBalancerSettings
namespace MenuMeas {
inline const std::wstring& NewAdvanced() { return ::lang::text(::lang::TextId::MenuMeas_NewAdvanced); }
inline const std::wstring& NewBasic() { return ::lang::text(::lang::TextId::MenuMeas_NewBasic); }
inline const std::wstring& Copy() { return ::lang::text(::lang::TextId::MenuMeas_Copy); }
inline const std::wstring& Edit() { return ::lang::text(::lang::TextId::MenuMeas_Edit); }
inline const std::wstring& Delete() { return ::lang::text(::lang::TextId::MenuMeas_Delete); }
inline const std::wstring& Info() { return ::lang::text(::lang::TextId::MenuMeas_Info); }
inline const std::wstring& ExportToUff() { return ::lang::text(::lang::TextId::MenuMeas_ExportToUff); }
inline const std::wstring& ExportToWav() { return ::lang::text(::lang::TextId::MenuMeas_ExportToWav); }
inline const std::wstring& ExportToCsv() { return ::lang::text(::lang::TextId::MenuMeas_ExportToCsv); }
inline const std::wstring& ExportToCsvAll() { return ::lang::text(::lang::TextId::MenuMeas_ExportToCsvAll); }
inline const std::wstring& ExportToRecords() { return ::lang::text(::lang::TextId::MenuMeas_ExportToRecords); }
inline const std::wstring& ExportToKR7_DISC() { return ::lang::text(::lang::TextId::MenuMeas_ExportToKR7_DISC); }
} // namespace MenuMeas
namespace MenuAnalyzer {
inline const std::wstring& NewSet() { return ::lang::text(::lang::TextId::MenuAnalyzer_NewSet); }
inline const std::wstring& NewLevel1() { return ::lang::text(::lang::TextId::MenuAnalyzer_NewLevel1); }
inline const std::wstring& NewLevel2() { return ::lang::text(::lang::TextId::MenuAnalyzer_NewLevel2); }
inline const std::wstring& SetShortcut() { return ::lang::text(::lang::TextId::MenuAnalyzer_SetShortcut); }
inline const std::wstring& Level1Shortcut() { return ::lang::text(::lang::TextId::MenuAnalyzer_Level1Shortcut); }
inline const std::wstring& Level2Shortcut() { return ::lang::text(::lang::TextId::MenuAnalyzer_Level2Shortcut); }
inline const std::wstring& ClearChecks() { return ::lang::text(::lang::TextId::MenuAnalyzer_ClearChecks); }
inline const std::wstring& SaveData() { return ::lang::text(::lang::TextId::MenuAnalyzer_SaveData); }
inline const std::wstring& ExportToAnalyzer() { return ::lang::text(::lang::TextId::MenuAnalyzer_ExportToAnalyzer); }
inline const std::wstring& ExportToRunup() { return ::lang::text(::lang::TextId::MenuAnalyzer_ExportToRunup); }
inline const std::wstring& ExportToOnline() { return ::lang::text(::lang::TextId::MenuAnalyzer_ExportToOnline); }
inline const std::wstring& EnterSpeed() { return ::lang::text(::lang::TextId::MenuAnalyzer_EnterSpeed); }
inline const std::wstring& EnterLinearSpeed() { return ::lang::text(::lang::TextId::MenuAnalyzer_EnterLinearSpeed); }
inline const std::wstring& CancelSpeed() { return ::lang::text(::lang::TextId::MenuAnalyzer_CancelSpeed); }
inline const std::wstring& CancelLinearSpeed() { return ::lang::text(::lang::TextId::MenuAnalyzer_CancelLinearSpeed); }
inline const std::wstring& Lock() { return ::lang::text(::lang::TextId::MenuAnalyzer_Lock); }
inline const std::wstring& Unlock() { return ::lang::text(::lang::TextId::MenuAnalyzer_Unlock); }
inline const std::wstring& locked() { return ::lang::text(::lang::TextId::MenuAnalyzer_locked); }
} // namespace MenuAnalyzer
namespace MenuProject {
inline const std::wstring& New() { return ::lang::text(::lang::TextId::MenuProject_New); }
inline const std::wstring& NewBumpTest() { return ::lang::text(::lang::TextId::MenuProject_NewBumpTest); }
inline const std::wstring& Copy() { return ::lang::text(::lang::TextId::MenuProject_Copy); }
inline const std::wstring& Export() { return ::lang::text(::lang::TextId::MenuProject_Export); }
inline const std::wstring& ExportData() { return ::lang::text(::lang::TextId::MenuProject_ExportData); }
inline const std::wstring& ExportProject() { return ::lang::text(::lang::TextId::MenuProject_ExportProject); }
inline const std::wstring& Rename() { return ::lang::text(::lang::TextId::MenuProject_Rename); }
inline const std::wstring& Delete() { return ::lang::text(::lang::TextId::MenuProject_Delete); }
inline const std::wstring& ClearData() { return ::lang::text(::lang::TextId::MenuProject_ClearData); }
inline const std::wstring& ClearLastData() { return ::lang::text(::lang::TextId::MenuProject_ClearLastData); }
inline const std::wstring& ClearLastDataQuestion() { return ::lang::text(::lang::TextId::MenuProject_ClearLastDataQuestion); }
inline const std::wstring& Notices() { return ::lang::text(::lang::TextId::MenuProject_Notices); }
inline const std::wstring& ProjectList() { return ::lang::text(::lang::TextId::MenuProject_ProjectList); }
inline const std::wstring& SortAlphabetically() { return ::lang::text(::lang::TextId::MenuProject_SortAlphabetically); }
} // namespace MenuProject
namespace Launcher {
inline const std::wstring& SelectMode() { return ::lang::text(::lang::TextId::Launcher_SelectMode); }
inline const std::wstring& SelectUpdate() { return ::lang::text(::lang::TextId::Launcher_SelectUpdate); }
} // namespace Launcher
namespace Analyzer {
inline const std::wstring& Actual() { return ::lang::text(::lang::TextId::Analyzer_Actual); }
inline const std::wstring& TrendHistory() { return ::lang::text(::lang::TextId::Analyzer_TrendHistory); }
inline const std::wstring& RouteList() { return ::lang::text(::lang::TextId::Analyzer_RouteList); }
inline const std::wstring& MachineList() { return ::lang::text(::lang::TextId::Analyzer_MachineList); }
inline const std::wstring& PointList() { return ::lang::text(::lang::TextId::Analyzer_PointList); }
inline const std::wstring& MeasList() { return ::lang::text(::lang::TextId::Analyzer_MeasList); }
inline const std::wstring& Level1List() { return ::lang::text(::lang::TextId::Analyzer_Level1List); }
inline const std::wstring& SetList() { return ::lang::text(::lang::TextId::Analyzer_SetList); }
inline const std::wstring& TrendList() { return ::lang::text(::lang::TextId::Analyzer_TrendList); }
inline const std::wstring& Graph() { return ::lang::text(::lang::TextId::Analyzer_Graph); }
inline const std::wstring& NoMeasurement() { return ::lang::text(::lang::TextId::Analyzer_NoMeasurement); }
inline const std::wstring& Maximalized() { return ::lang::text(::lang::TextId::Analyzer_Maximalized); }
inline const std::wstring& RecordList() { return ::lang::text(::lang::TextId::Analyzer_RecordList); }
} // namespace Analyzer
namespace Messages {
inline const std::wstring& MemNotAvail() { return ::lang::text(::lang::TextId::Messages_MemNotAvail); }
inline const std::wstring& ExportAllOneQuestion() { return ::lang::text(::lang::TextId::Messages_ExportAllOneQuestion); }
inline const std::wstring& ExportAllBtn() { return ::lang::text(::lang::TextId::Messages_ExportAllBtn); }
inline const std::wstring& ExportOneBtn() { return ::lang::text(::lang::TextId::Messages_ExportOneBtn); }
inline const std::wstring& OverwriteQuestion() { return ::lang::text(::lang::TextId::Messages_OverwriteQuestion); }
inline const std::wstring& DownloadAndOverwriteInAnalyzer() { return ::lang::text(::lang::TextId::Messages_DownloadAndOverwriteInAnalyzer); }
inline const std::wstring& DownloadAndOverwriteInRunup() { return ::lang::text(::lang::TextId::Messages_DownloadAndOverwriteInRunup); }
inline const std::wstring& MeasureAllEmptyQuestion() { return ::lang::text(::lang::TextId::Messages_MeasureAllEmptyQuestion); }
inline const std::wstring& MeasureAllBtn() { return ::lang::text(::lang::TextId::Messages_MeasureAllBtn); }
inline const std::wstring& MeasureEmptyBtn() { return ::lang::text(::lang::TextId::Messages_MeasureEmptyBtn); }
inline const std::wstring& WrongName() { return ::lang::text(::lang::TextId::Messages_WrongName); }
inline const std::wstring& GapChannelWarning() { return ::lang::text(::lang::TextId::Messages_GapChannelWarning); }
inline const std::wstring& DeleteNotices() { return ::lang::text(::lang::TextId::Messages_DeleteNotices); }
inline const std::wstring& VirtualSensorEditing() { return ::lang::text(::lang::TextId::Messages_VirtualSensorEditing); }
inline const std::wstring& NoticesNotOpened() { return ::lang::text(::lang::TextId::Messages_NoticesNotOpened); }
inline const std::wstring& NoticesNotSaved() { return ::lang::text(::lang::TextId::Messages_NoticesNotSaved); }
inline const std::wstring& BatteryLow() { return ::lang::text(::lang::TextId::Messages_BatteryLow); }
inline const std::wstring& Converting() { return ::lang::text(::lang::TextId::Messages_Converting); }
inline const std::wstring& Convert() { return ::lang::text(::lang::TextId::Messages_Convert); }
inline const std::wstring& InvalidThChannel() { return ::lang::text(::lang::TextId::Messages_InvalidThChannel); }
inline const std::wstring& CannotOpen() { return ::lang::text(::lang::TextId::Messages_CannotOpen); }
inline const std::wstring& CannotAddItem() { return ::lang::text(::lang::TextId::Messages_CannotAddItem); }
inline const std::wstring& CannotCopyItem() { return ::lang::text(::lang::TextId::Messages_CannotCopyItem); }
inline const std::wstring& CannotDeleteItem() { return ::lang::text(::lang::TextId::Messages_CannotDeleteItem); }
inline const std::wstring& CannotRewriteItem() { return ::lang::text(::lang::TextId::Messages_CannotRewriteItem); }
inline const std::wstring& CannotDeleteItems() { return ::lang::text(::lang::TextId::Messages_CannotDeleteItems); }
inline const std::wstring& CannotDeleteQlxItems() { return ::lang::text(::lang::TextId::Messages_CannotDeleteQlxItems); }
inline const std::wstring& CannotEditItem() { return ::lang::text(::lang::TextId::Messages_CannotEditItem); }
inline const std::wstring& CannotEditQlxItems() { return ::lang::text(::lang::TextId::Messages_CannotEditQlxItems); }
inline const std::wstring& CannotClearItem() { return ::lang::text(::lang::TextId::Messages_CannotClearItem); }
inline const std::wstring& CannotRenameItem() { return ::lang::text(::lang::TextId::Messages_CannotRenameItem); }
inline const std::wstring& CannotRenameQlxItems() { return ::lang::text(::lang::TextId::Messages_CannotRenameQlxItems); }
inline const std::wstring& RecFromBegin() { return ::lang::text(::lang::TextId::Messages_RecFromBegin); }
inline const std::wstring& RecSelSaved() { return ::lang::text(::lang::TextId::Messages_RecSelSaved); }
inline const std::wstring& RecSelNotSaved() { return ::lang::text(::lang::TextId::Messages_RecSelNotSaved); }
inline const std::wstring& CheckingDisk() { return ::lang::text(::lang::TextId::Messages_CheckingDisk); }
inline const std::wstring& ClearingDisk() { return ::lang::text(::lang::TextId::Messages_ClearingDisk); }
inline const std::wstring& CheckingDiskErrorFixed() { return ::lang::text(::lang::TextId::Messages_CheckingDiskErrorFixed); }
inline const std::wstring& CheckingDiskErrorNotFixed() { return ::lang::text(::lang::TextId::Messages_CheckingDiskErrorNotFixed); }
inline const std::wstring& SignalBoardNotConnected() { return ::lang::text(::lang::TextId::Messages_SignalBoardNotConnected); }
inline const std::wstring& EnterValue() { return ::lang::text(::lang::TextId::Messages_EnterValue); }
inline const std::wstring& SensorPositionsUndefined() { return ::lang::text(::lang::TextId::Messages_SensorPositionsUndefined); }
inline const std::wstring& SensorPositionsError() { return ::lang::text(::lang::TextId::Messages_SensorPositionsError); }
inline const std::wstring& FullDisk() { return ::lang::text(::lang::TextId::Messages_FullDisk); }
inline const std::wstring& PowerOffQuestion() { return ::lang::text(::lang::TextId::Messages_PowerOffQuestion); }
inline const std::wstring& LogOffQuestion() { return ::lang::text(::lang::TextId::Messages_LogOffQuestion); }
inline const std::wstring& AutoPowerOff() { return ::lang::text(::lang::TextId::Messages_AutoPowerOff); }
inline const std::wstring& LoadToQlxQuestion() { return ::lang::text(::lang::TextId::Messages_LoadToQlxQuestion); }
inline const std::wstring& SavingToQLx() { return ::lang::text(::lang::TextId::Messages_SavingToQLx); }
inline const std::wstring& LoadingFromQlx() { return ::lang::text(::lang::TextId::Messages_LoadingFromQlx); }
inline const std::wstring& RecordContainsDataRewrite() { return ::lang::text(::lang::TextId::Messages_RecordContainsDataRewrite); }
inline const std::wstring& SaveData() { return ::lang::text(::lang::TextId::Messages_SaveData); }
inline const std::wstring& SaveChangesQuestion() { return ::lang::text(::lang::TextId::Messages_SaveChangesQuestion); }
inline const std::wstring& NoUpdateFiles() { return ::lang::text(::lang::TextId::Messages_NoUpdateFiles); }
inline const std::wstring& RecordAllChannelsOff() { return ::lang::text(::lang::TextId::Messages_RecordAllChannelsOff); }
inline const std::wstring& RecordError() { return ::lang::text(::lang::TextId::Messages_RecordError); }
inline const std::wstring& AllRecordsProcessed() { return ::lang::text(::lang::TextId::Messages_AllRecordsProcessed); }
inline const std::wstring& FileCouldNotBeCopied() { return ::lang::text(::lang::TextId::Messages_FileCouldNotBeCopied); }
inline const std::wstring& RecordNotContainsAcChannel() { return ::lang::text(::lang::TextId::Messages_RecordNotContainsAcChannel); }
inline const std::wstring& RecordNotContainsDcChannel() { return ::lang::text(::lang::TextId::Messages_RecordNotContainsDcChannel); }
inline const std::wstring& RecordNotContainsTachoChannel() { return ::lang::text(::lang::TextId::Messages_RecordNotContainsTachoChannel); }
inline const std::wstring& TachoPulsesPerRotationInvalidValue() { return ::lang::text(::lang::TextId::Messages_TachoPulsesPerRotationInvalidValue); }
inline const std::wstring& ConnectedToPC() { return ::lang::text(::lang::TextId::Messages_ConnectedToPC); }
inline const std::wstring& DisconnectUsbCable() { return ::lang::text(::lang::TextId::Messages_DisconnectUsbCable); }
inline const std::wstring& SafelyRemoveWarning() { return ::lang::text(::lang::TextId::Messages_SafelyRemoveWarning); }
inline const std::wstring& IcpPowering() { return ::lang::text(::lang::TextId::Messages_IcpPowering); }
inline const std::wstring& Closing() { return ::lang::text(::lang::TextId::Messages_Closing); }
inline const std::wstring& Saving() { return ::lang::text(::lang::TextId::Messages_Saving); }
inline const std::wstring& Loading() { return ::lang::text(::lang::TextId::Messages_Loading); }
inline const std::wstring& Clearing() { return ::lang::text(::lang::TextId::Messages_Clearing); }
inline const std::wstring& Deleting() { return ::lang::text(::lang::TextId::Messages_Deleting); }
inline const std::wstring& ClearingChecks() { return ::lang::text(::lang::TextId::Messages_ClearingChecks); }
inline const std::wstring& Copying() { return ::lang::text(::lang::TextId::Messages_Copying); }
inline const std::wstring& LoadingBitmaps() { return ::lang::text(::lang::TextId::Messages_LoadingBitmaps); }
inline const std::wstring& EnterName() { return ::lang::text(::lang::TextId::Messages_EnterName); }
inline const std::wstring& EnterNewName() { return ::lang::text(::lang::TextId::Messages_EnterNewName); }
inline const std::wstring& EnterUffName() { return ::lang::text(::lang::TextId::Messages_EnterUffName); }
inline const std::wstring& EnterWavName() { return ::lang::text(::lang::TextId::Messages_EnterWavName); }
inline const std::wstring& EnterWavFullscaleValue() { return ::lang::text(::lang::TextId::Messages_EnterWavFullscaleValue); }
inline const std::wstring& EnterCsvName() { return ::lang::text(::lang::TextId::Messages_EnterCsvName); }
inline const std::wstring& EnterProjectName() { return ::lang::text(::lang::TextId::Messages_EnterProjectName); }
inline const std::wstring& EnterRouteName() { return ::lang::text(::lang::TextId::Messages_EnterRouteName); }
inline const std::wstring& EnterSetName() { return ::lang::text(::lang::TextId::Messages_EnterSetName); }
inline const std::wstring& EnterPointName() { return ::lang::text(::lang::TextId::Messages_EnterPointName); }
inline const std::wstring& EnterL1Name() { return ::lang::text(::lang::TextId::Messages_EnterL1Name); }
inline const std::wstring& EnterMachineName() { return ::lang::text(::lang::TextId::Messages_EnterMachineName); }
inline const std::wstring& EnterL2Name() { return ::lang::text(::lang::TextId::Messages_EnterL2Name); }
inline const std::wstring& EnterMeasName() { return ::lang::text(::lang::TextId::Messages_EnterMeasName); }
inline const std::wstring& InvalidName() { return ::lang::text(::lang::TextId::Messages_InvalidName); }
inline const std::wstring& Delete() { return ::lang::text(::lang::TextId::Messages_Delete); }
inline const std::wstring& DeleteItems() { return ::lang::text(::lang::TextId::Messages_DeleteItems); }
inline const std::wstring& Clear() { return ::lang::text(::lang::TextId::Messages_Clear); }
inline const std::wstring& ClearItems() { return ::lang::text(::lang::TextId::Messages_ClearItems); }
inline const std::wstring& DeleteMeas() { return ::lang::text(::lang::TextId::Messages_DeleteMeas); }
inline const std::wstring& BalancerNotOpened() { return ::lang::text(::lang::TextId::Messages_BalancerNotOpened); }
inline const std::wstring& BadParam() { return ::lang::text(::lang::TextId::Messages_BadParam); }
inline const std::wstring& Error() { return ::lang::text(::lang::TextId::Messages_Error); }
inline const std::wstring& Warning() { return ::lang::text(::lang::TextId::Messages_Warning); }
inline const std::wstring& UnknownConstrain() { return ::lang::text(::lang::TextId::Messages_UnknownConstrain); }
inline const std::wstring& IncompatibleValue() { return ::lang::text(::lang::TextId::Messages_IncompatibleValue); }
inline const std::wstring& InvalidValue() { return ::lang::text(::lang::TextId::Messages_InvalidValue); }
inline const std::wstring& InvalidText() { return ::lang::text(::lang::TextId::Messages_InvalidText); }
inline const std::wstring& MustBeGreater() { return ::lang::text(::lang::TextId::Messages_MustBeGreater); }
inline const std::wstring& MustBeLess() { return ::lang::text(::lang::TextId::Messages_MustBeLess); }
inline const std::wstring& MustBeGreaterOrEq() { return ::lang::text(::lang::TextId::Messages_MustBeGreaterOrEq); }
inline const std::wstring& MustBeLessOrEq() { return ::lang::text(::lang::TextId::Messages_MustBeLessOrEq); }
inline const std::wstring& MustBeNotEq() { return ::lang::text(::lang::TextId::Messages_MustBeNotEq); }
inline const std::wstring& ChannelsMustBeDifferent() { return ::lang::text(::lang::TextId::Messages_ChannelsMustBeDifferent); }
inline const std::wstring& ChannelsMustBeOnSameBoard() { return ::lang::text(::lang::TextId::Messages_ChannelsMustBeOnSameBoard); }
inline const std::wstring& IncorrectChannels() { return ::lang::text(::lang::TextId::Messages_IncorrectChannels); }
inline const std::wstring& UnknownDataType() { return ::lang::text(::lang::TextId::Messages_UnknownDataType); }
inline const std::wstring& UnrelatedUnits() { return ::lang::text(::lang::TextId::Messages_UnrelatedUnits); }
inline const std::wstring& InAdmissibleUnit() { return ::lang::text(::lang::TextId::Messages_InAdmissibleUnit); }
inline const std::wstring& UnrelatedUnitsIntegration() { return ::lang::text(::lang::TextId::Messages_UnrelatedUnitsIntegration); }
inline const std::wstring& ExternalTrigError() { return ::lang::text(::lang::TextId::Messages_ExternalTrigError); }
inline const std::wstring& PulsesPerRotationInvalidValue() { return ::lang::text(::lang::TextId::Messages_PulsesPerRotationInvalidValue); }
inline const std::wstring& SpeedMultiplierError() { return ::lang::text(::lang::TextId::Messages_SpeedMultiplierError); }
inline const std::wstring& AvgTrigError() { return ::lang::text(::lang::TextId::Messages_AvgTrigError); }
inline const std::wstring& TriggerControledError() { return ::lang::text(::lang::TextId::Messages_TriggerControledError); }
inline const std::wstring& NoMeasurableGraph() { return ::lang::text(::lang::TextId::Messages_NoMeasurableGraph); }
inline const std::wstring& ProjectNotOpened() { return ::lang::text(::lang::TextId::Messages_ProjectNotOpened); }
inline const std::wstring& SensorDifference() { return ::lang::text(::lang::TextId::Messages_SensorDifference); }
inline const std::wstring& MeasContainsData() { return ::lang::text(::lang::TextId::Messages_MeasContainsData); }
inline const std::wstring& MeasPlaceContainsData() { return ::lang::text(::lang::TextId::Messages_MeasPlaceContainsData); }
inline const std::wstring& SensorDifferenceCh() { return ::lang::text(::lang::TextId::Messages_SensorDifferenceCh); }
inline const std::wstring& SensorDifferenceScript() { return ::lang::text(::lang::TextId::Messages_SensorDifferenceScript); }
inline const std::wstring& SensorDifferenceInstrument() { return ::lang::text(::lang::TextId::Messages_SensorDifferenceInstrument); }
inline const std::wstring& ExportConfigQuestion() { return ::lang::text(::lang::TextId::Messages_ExportConfigQuestion); }
inline const std::wstring& SetBrightness() { return ::lang::text(::lang::TextId::Messages_SetBrightness); }
inline const std::wstring& ErrCreatDir() { return ::lang::text(::lang::TextId::Messages_ErrCreatDir); }
inline const std::wstring& ErrOpenFile() { return ::lang::text(::lang::TextId::Messages_ErrOpenFile); }
inline const std::wstring& ErrReadFile() { return ::lang::text(::lang::TextId::Messages_ErrReadFile); }
inline const std::wstring& ErrWriteFile() { return ::lang::text(::lang::TextId::Messages_ErrWriteFile); }
inline const std::wstring& ErrMoveFile() { return ::lang::text(::lang::TextId::Messages_ErrMoveFile); }
inline const std::wstring& ErrGetFileStatus() { return ::lang::text(::lang::TextId::Messages_ErrGetFileStatus); }
inline const std::wstring& ErrDelete() { return ::lang::text(::lang::TextId::Messages_ErrDelete); }
inline const std::wstring& ErrSaveImage() { return ::lang::text(::lang::TextId::Messages_ErrSaveImage); }
inline const std::wstring& KR7DiscNotFound() { return ::lang::text(::lang::TextId::Messages_KR7DiscNotFound); }
inline const std::wstring& ImageStorageDestFmt() { return ::lang::text(::lang::TextId::Messages_ImageStorageDestFmt); }
inline const std::wstring& ErrExportCsv() { return ::lang::text(::lang::TextId::Messages_ErrExportCsv); }
inline const std::wstring& ErrReadingProject() { return ::lang::text(::lang::TextId::Messages_ErrReadingProject); }
inline const std::wstring& EmptyProject() { return ::lang::text(::lang::TextId::Messages_EmptyProject); }
inline const std::wstring& WrongLevel() { return ::lang::text(::lang::TextId::Messages_WrongLevel); }
inline const std::wstring& ErrWritingScript() { return ::lang::text(::lang::TextId::Messages_ErrWritingScript); }
inline const std::wstring& ErrStartingLinearization() { return ::lang::text(::lang::TextId::Messages_ErrStartingLinearization); }
inline const std::wstring& ErrInitializingIir() { return ::lang::text(::lang::TextId::Messages_ErrInitializingIir); }
inline const std::wstring& ImportOk() { return ::lang::text(::lang::TextId::Messages_ImportOk); }
inline const std::wstring& ErrReadingCalibrationFile() { return ::lang::text(::lang::TextId::Messages_ErrReadingCalibrationFile); }
inline const std::wstring& ErrWritingCalibrationFile() { return ::lang::text(::lang::TextId::Messages_ErrWritingCalibrationFile); }
inline const std::wstring& ErrConvertingUnits() { return ::lang::text(::lang::TextId::Messages_ErrConvertingUnits); }
inline const std::wstring& ErrCreatingProject() { return ::lang::text(::lang::TextId::Messages_ErrCreatingProject); }
inline const std::wstring& ErrCopyingProject() { return ::lang::text(::lang::TextId::Messages_ErrCopyingProject); }
inline const std::wstring& ErrRenamingProject() { return ::lang::text(::lang::TextId::Messages_ErrRenamingProject); }
inline const std::wstring& ErrClearingProject() { return ::lang::text(::lang::TextId::Messages_ErrClearingProject); }
inline const std::wstring& ErrOpeningProject() { return ::lang::text(::lang::TextId::Messages_ErrOpeningProject); }
inline const std::wstring& ErrSavingProject() { return ::lang::text(::lang::TextId::Messages_ErrSavingProject); }
inline const std::wstring& CalibrationOutOfDate() { return ::lang::text(::lang::TextId::Messages_CalibrationOutOfDate); }
inline const std::wstring& IcpOnWarning() { return ::lang::text(::lang::TextId::Messages_IcpOnWarning); }
inline const std::wstring& ConfirmQuestion() { return ::lang::text(::lang::TextId::Messages_ConfirmQuestion); }
inline const std::wstring& DeleteFromFlashQuestion() { return ::lang::text(::lang::TextId::Messages_DeleteFromFlashQuestion); }
inline const std::wstring& DeleteFromFlashNotification() { return ::lang::text(::lang::TextId::Messages_DeleteFromFlashNotification); }
inline const std::wstring& BasicMeasurements() { return ::lang::text(::lang::TextId::Messages_BasicMeasurements); }
inline const std::wstring& InsertBasicMeasurement() { return ::lang::text(::lang::TextId::Messages_InsertBasicMeasurement); }
inline const std::wstring& DeleteBasicMeasurement() { return ::lang::text(::lang::TextId::Messages_DeleteBasicMeasurement); }
inline const std::wstring& DeleteBasicMeasurementQuestion() { return ::lang::text(::lang::TextId::Messages_DeleteBasicMeasurementQuestion); }
inline const std::wstring& ErrSaving() { return ::lang::text(::lang::TextId::Messages_ErrSaving); }
inline const std::wstring& ErrLoading() { return ::lang::text(::lang::TextId::Messages_ErrLoading); }
inline const std::wstring& LoadingBackup() { return ::lang::text(::lang::TextId::Messages_LoadingBackup); }
inline const std::wstring& ErrLoadingBackup() { return ::lang::text(::lang::TextId::Messages_ErrLoadingBackup); }
inline const std::wstring& EnterDateTime() { return ::lang::text(::lang::TextId::Messages_EnterDateTime); }
inline const std::wstring& QR() { return ::lang::text(::lang::TextId::Messages_QR); }
inline const std::wstring& ScanQR() { return ::lang::text(::lang::TextId::Messages_ScanQR); }
inline const std::wstring& Images() { return ::lang::text(::lang::TextId::Messages_Images); }
inline const std::wstring& ErrorReadingQR() { return ::lang::text(::lang::TextId::Messages_ErrorReadingQR); }
inline const std::wstring& IncompatibleStructure() { return ::lang::text(::lang::TextId::Messages_IncompatibleStructure); }
inline const std::wstring& IncompatibleRoute() { return ::lang::text(::lang::TextId::Messages_IncompatibleRoute); }
inline const std::wstring& InadequateItem() { return ::lang::text(::lang::TextId::Messages_InadequateItem); }
inline const std::wstring& CannotOpenWav() { return ::lang::text(::lang::TextId::Messages_CannotOpenWav); }
inline const std::wstring& UnknownFormat() { return ::lang::text(::lang::TextId::Messages_UnknownFormat); }
inline const std::wstring& UnsuportedValueBitsPerSample() { return ::lang::text(::lang::TextId::Messages_UnsuportedValueBitsPerSample); }
inline const std::wstring& UnsuportedValueSampleRate() { return ::lang::text(::lang::TextId::Messages_UnsuportedValueSampleRate); }
inline const std::wstring& InstallingDriver() { return ::lang::text(::lang::TextId::Messages_InstallingDriver); }
inline const std::wstring& InstallingDriverSuccess() { return ::lang::text(::lang::TextId::Messages_InstallingDriverSuccess); }
inline const std::wstring& InstallingDriverFailed() { return ::lang::text(::lang::TextId::Messages_InstallingDriverFailed); }
inline const std::wstring& Updating() { return ::lang::text(::lang::TextId::Messages_Updating); }
inline const std::wstring& UpdatingSuccess() { return ::lang::text(::lang::TextId::Messages_UpdatingSuccess); }
inline const std::wstring& UpdatingFailed() { return ::lang::text(::lang::TextId::Messages_UpdatingFailed); }
inline const std::wstring& UpdateNotAllowed() { return ::lang::text(::lang::TextId::Messages_UpdateNotAllowed); }
inline const std::wstring& InstrumentHwRequiresLaterVersion() { return ::lang::text(::lang::TextId::Messages_InstrumentHwRequiresLaterVersion); }
} // namespace Messages
namespace MeasDlg {
inline const std::wstring& EditMeasurement() { return ::lang::text(::lang::TextId::MeasDlg_EditMeasurement); }
inline const std::wstring& DataType() { return ::lang::text(::lang::TextId::MeasDlg_DataType); }
inline const std::wstring& Duration() { return ::lang::text(::lang::TextId::MeasDlg_Duration); }
inline const std::wstring& Interval() { return ::lang::text(::lang::TextId::MeasDlg_Interval); }
inline const std::wstring& octave() { return ::lang::text(::lang::TextId::MeasDlg_octave); }
inline const std::wstring& decade() { return ::lang::text(::lang::TextId::MeasDlg_decade); }
inline const std::wstring& BandsPerInterval() { return ::lang::text(::lang::TextId::MeasDlg_BandsPerInterval); }
inline const std::wstring& BandsPerOctave() { return ::lang::text(::lang::TextId::MeasDlg_BandsPerOctave); }
inline const std::wstring& BandsPerDecade() { return ::lang::text(::lang::TextId::MeasDlg_BandsPerDecade); }
inline const std::wstring& DataSubtype() { return ::lang::text(::lang::TextId::MeasDlg_DataSubtype); }
inline const std::wstring& DataTypeWideband() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeWideband); }
inline const std::wstring& DataTypeDemodWideband() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeDemodWideband); }
inline const std::wstring& DataTypeTime() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeTime); }
inline const std::wstring& DataTypeDemodTime() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeDemodTime); }
inline const std::wstring& DataTypeOrbit() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeOrbit); }
inline const std::wstring& DataTypeSmax() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeSmax); }
inline const std::wstring& DataTypeComplexSmax() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeComplexSmax); }
inline const std::wstring& DataTypeSpec() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeSpec); }
inline const std::wstring& DataTypeCepstrum() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeCepstrum); }
inline const std::wstring& DataTypeDemodSpec() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeDemodSpec); }
inline const std::wstring& DataTypeSpeed() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeSpeed); }
inline const std::wstring& DataTypeZoktTime() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeZoktTime); }
inline const std::wstring& DataTypeZoktDemodTime() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeZoktDemodTime); }
inline const std::wstring& DataTypeZoktDemodSpec() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeZoktDemodSpec); }
inline const std::wstring& DataTypeOrders() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeOrders); }
inline const std::wstring& DataTypeOrderSpectrum() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeOrderSpectrum); }
inline const std::wstring& DataTypeFilteredOrbit() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeFilteredOrbit); }
inline const std::wstring& DataTypeAps() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeAps); }
inline const std::wstring& DataTypeFresp() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeFresp); }
inline const std::wstring& DataTypeDc() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeDc); }
inline const std::wstring& DataTypeCenterLine() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeCenterLine); }
inline const std::wstring& DataTypeBinaryInput() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeBinaryInput); }
inline const std::wstring& DataTypeOctaveSpectrum() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeOctaveSpectrum); }
inline const std::wstring& DataTypeSoundLevel() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeSoundLevel); }
inline const std::wstring& DataTypeEqSoundLevel() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeEqSoundLevel); }
inline const std::wstring& DataTypeMerol() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeMerol); }
inline const std::wstring& DataTypeMcsa() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeMcsa); }
inline const std::wstring& DataTypePhaseShift() { return ::lang::text(::lang::TextId::MeasDlg_DataTypePhaseShift); }
inline const std::wstring& DataTypeRecord() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeRecord); }
inline const std::wstring& DataTypeUltrasound() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeUltrasound); }
inline const std::wstring& DataTypeIRCamera() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeIRCamera); }
inline const std::wstring& DataTypeImage() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeImage); }
inline const std::wstring& DataTypeDensity() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeDensity); }
inline const std::wstring& DataTypeMinMax() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeMinMax); }
inline const std::wstring& DataTypeSorvuPoint() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeSorvuPoint); }
inline const std::wstring& DataTypeVfdBearing() { return ::lang::text(::lang::TextId::MeasDlg_DataTypeVfdBearing); }
inline const std::wstring& ManualEntry() { return ::lang::text(::lang::TextId::MeasDlg_ManualEntry); }
inline const std::wstring& FullSpectrum() { return ::lang::text(::lang::TextId::MeasDlg_FullSpectrum); }
inline const std::wstring& Detect() { return ::lang::text(::lang::TextId::MeasDlg_Detect); }
inline const std::wstring& DetectRMS() { return ::lang::text(::lang::TextId::MeasDlg_DetectRMS); }
inline const std::wstring& DetectPEAK() { return ::lang::text(::lang::TextId::MeasDlg_DetectPEAK); }
inline const std::wstring& Detect0P() { return ::lang::text(::lang::TextId::MeasDlg_Detect0P); }
inline const std::wstring& DetectPP() { return ::lang::text(::lang::TextId::MeasDlg_DetectPP); }
inline const std::wstring& DetectScaled0P() { return ::lang::text(::lang::TextId::MeasDlg_DetectScaled0P); }
inline const std::wstring& DetectScaledPP() { return ::lang::text(::lang::TextId::MeasDlg_DetectScaledPP); }
inline const std::wstring& DetectTrue0P() { return ::lang::text(::lang::TextId::MeasDlg_DetectTrue0P); }
inline const std::wstring& DetectTruePP() { return ::lang::text(::lang::TextId::MeasDlg_DetectTruePP); }
inline const std::wstring& DetectCrest() { return ::lang::text(::lang::TextId::MeasDlg_DetectCrest); }
inline const std::wstring& DetectKurtosis() { return ::lang::text(::lang::TextId::MeasDlg_DetectKurtosis); }
inline const std::wstring& DetectAvg() { return ::lang::text(::lang::TextId::MeasDlg_DetectAvg); }
inline const std::wstring& NumberOfChannels() { return ::lang::text(::lang::TextId::MeasDlg_NumberOfChannels); }
inline const std::wstring& Channel() { return ::lang::text(::lang::TextId::MeasDlg_Channel); }
inline const std::wstring& ChannelA() { return ::lang::text(::lang::TextId::MeasDlg_ChannelA); }
inline const std::wstring& ChannelB() { return ::lang::text(::lang::TextId::MeasDlg_ChannelB); }
inline const std::wstring& ChannelX() { return ::lang::text(::lang::TextId::MeasDlg_ChannelX); }
inline const std::wstring& ChannelY() { return ::lang::text(::lang::TextId::MeasDlg_ChannelY); }
inline const std::wstring& ChannelZ() { return ::lang::text(::lang::TextId::MeasDlg_ChannelZ); }
inline const std::wstring& AllChannels() { return ::lang::text(::lang::TextId::MeasDlg_AllChannels); }
inline const std::wstring& AllChannelsYes() { return ::lang::text(::lang::TextId::MeasDlg_AllChannelsYes); }
inline const std::wstring& AllChannelsNo() { return ::lang::text(::lang::TextId::MeasDlg_AllChannelsNo); }
inline const std::wstring& ZoomSpec() { return ::lang::text(::lang::TextId::MeasDlg_ZoomSpec); }
inline const std::wstring& CenterFreq() { return ::lang::text(::lang::TextId::MeasDlg_CenterFreq); }
inline const std::wstring& Fmin() { return ::lang::text(::lang::TextId::MeasDlg_Fmin); }
inline const std::wstring& FminNone() { return ::lang::text(::lang::TextId::MeasDlg_FminNone); }
inline const std::wstring& Fmax() { return ::lang::text(::lang::TextId::MeasDlg_Fmax); }
inline const std::wstring& Fmax_noband() { return ::lang::text(::lang::TextId::MeasDlg_Fmax_noband); }
inline const std::wstring& lospeed() { return ::lang::text(::lang::TextId::MeasDlg_lospeed); }
inline const std::wstring& SamplingFreq() { return ::lang::text(::lang::TextId::MeasDlg_SamplingFreq); }
inline const std::wstring& byfmax() { return ::lang::text(::lang::TextId::MeasDlg_byfmax); }
inline const std::wstring& oversampling() { return ::lang::text(::lang::TextId::MeasDlg_oversampling); }
inline const std::wstring& Range() { return ::lang::text(::lang::TextId::MeasDlg_Range); }
inline const std::wstring& DemodFmin() { return ::lang::text(::lang::TextId::MeasDlg_DemodFmin); }
inline const std::wstring& DemodFmax() { return ::lang::text(::lang::TextId::MeasDlg_DemodFmax); }
inline const std::wstring& TriggerControled() { return ::lang::text(::lang::TextId::MeasDlg_TriggerControled); }
inline const std::wstring& Triggers() { return ::lang::text(::lang::TextId::MeasDlg_Triggers); }
inline const std::wstring& Samples() { return ::lang::text(::lang::TextId::MeasDlg_Samples); }
inline const std::wstring& Avg() { return ::lang::text(::lang::TextId::MeasDlg_Avg); }
inline const std::wstring& Unit() { return ::lang::text(::lang::TextId::MeasDlg_Unit); }
inline const std::wstring& Lines() { return ::lang::text(::lang::TextId::MeasDlg_Lines); }
inline const std::wstring& Overlap() { return ::lang::text(::lang::TextId::MeasDlg_Overlap); }
inline const std::wstring& ZoktSampling() { return ::lang::text(::lang::TextId::MeasDlg_ZoktSampling); }
inline const std::wstring& Order() { return ::lang::text(::lang::TextId::MeasDlg_Order); }
inline const std::wstring& nearestpossible() { return ::lang::text(::lang::TextId::MeasDlg_nearestpossible); }
inline const std::wstring& Orders() { return ::lang::text(::lang::TextId::MeasDlg_Orders); }
inline const std::wstring& FrespInput() { return ::lang::text(::lang::TextId::MeasDlg_FrespInput); }
inline const std::wstring& FrespOutput() { return ::lang::text(::lang::TextId::MeasDlg_FrespOutput); }
inline const std::wstring& FrespResultType() { return ::lang::text(::lang::TextId::MeasDlg_FrespResultType); }
inline const std::wstring& FrespResultTypeH1() { return ::lang::text(::lang::TextId::MeasDlg_FrespResultTypeH1); }
inline const std::wstring& FrespResultTypeH2() { return ::lang::text(::lang::TextId::MeasDlg_FrespResultTypeH2); }
inline const std::wstring& FrespResultTypeH3() { return ::lang::text(::lang::TextId::MeasDlg_FrespResultTypeH3); }
inline const std::wstring& FrespResultTypePAS() { return ::lang::text(::lang::TextId::MeasDlg_FrespResultTypePAS); }
inline const std::wstring& AvgType() { return ::lang::text(::lang::TextId::MeasDlg_AvgType); }
inline const std::wstring& AvgTypeLinear() { return ::lang::text(::lang::TextId::MeasDlg_AvgTypeLinear); }
inline const std::wstring& AvgTypePeakHold() { return ::lang::text(::lang::TextId::MeasDlg_AvgTypePeakHold); }
inline const std::wstring& AvgTypeTimeSynchro() { return ::lang::text(::lang::TextId::MeasDlg_AvgTypeTimeSynchro); }
inline const std::wstring& AvgTypeExponential() { return ::lang::text(::lang::TextId::MeasDlg_AvgTypeExponential); }
inline const std::wstring& AvgTypeMaximum() { return ::lang::text(::lang::TextId::MeasDlg_AvgTypeMaximum); }
inline const std::wstring& AvgTypeMinimum() { return ::lang::text(::lang::TextId::MeasDlg_AvgTypeMinimum); }
inline const std::wstring& AvgTypeMedian() { return ::lang::text(::lang::TextId::MeasDlg_AvgTypeMedian); }
inline const std::wstring& Win() { return ::lang::text(::lang::TextId::MeasDlg_Win); }
inline const std::wstring& WinRectangular() { return ::lang::text(::lang::TextId::MeasDlg_WinRectangular); }
inline const std::wstring& WinHanning() { return ::lang::text(::lang::TextId::MeasDlg_WinHanning); }
inline const std::wstring& WinTransient() { return ::lang::text(::lang::TextId::MeasDlg_WinTransient); }
inline const std::wstring& WinExponential() { return ::lang::text(::lang::TextId::MeasDlg_WinExponential); }
inline const std::wstring& WinFlatTop() { return ::lang::text(::lang::TextId::MeasDlg_WinFlatTop); }
inline const std::wstring& WinShift() { return ::lang::text(::lang::TextId::MeasDlg_WinShift); }
inline const std::wstring& WinLength() { return ::lang::text(::lang::TextId::MeasDlg_WinLength); }
inline const std::wstring& Resolution() { return ::lang::text(::lang::TextId::MeasDlg_Resolution); }
inline const std::wstring& ResolutionFrequency() { return ::lang::text(::lang::TextId::MeasDlg_ResolutionFrequency); }
inline const std::wstring& ResolutionSpeed() { return ::lang::text(::lang::TextId::MeasDlg_ResolutionSpeed); }
inline const std::wstring& OctResolution() { return ::lang::text(::lang::TextId::MeasDlg_OctResolution); }
inline const std::wstring& OctFreqRange() { return ::lang::text(::lang::TextId::MeasDlg_OctFreqRange); }
inline const std::wstring& OctFrequencyWeighting() { return ::lang::text(::lang::TextId::MeasDlg_OctFrequencyWeighting); }
inline const std::wstring& OctFrequencyWeightingNone() { return ::lang::text(::lang::TextId::MeasDlg_OctFrequencyWeightingNone); }
inline const std::wstring& EqLevelTime() { return ::lang::text(::lang::TextId::MeasDlg_EqLevelTime); }
inline const std::wstring& Frequency() { return ::lang::text(::lang::TextId::MeasDlg_Frequency); }
inline const std::wstring& Sampling() { return ::lang::text(::lang::TextId::MeasDlg_Sampling); }
inline const std::wstring& SamplingFast() { return ::lang::text(::lang::TextId::MeasDlg_SamplingFast); }
inline const std::wstring& SamplingStandard() { return ::lang::text(::lang::TextId::MeasDlg_SamplingStandard); }
inline const std::wstring& Warning() { return ::lang::text(::lang::TextId::MeasDlg_Warning); }
inline const std::wstring& Danger() { return ::lang::text(::lang::TextId::MeasDlg_Danger); }
inline const std::wstring& Ref100() { return ::lang::text(::lang::TextId::MeasDlg_Ref100); }
inline const std::wstring& Multiplier() { return ::lang::text(::lang::TextId::MeasDlg_Multiplier); }
inline const std::wstring& SourceID() { return ::lang::text(::lang::TextId::MeasDlg_SourceID); }
inline const std::wstring& PointDirection() { return ::lang::text(::lang::TextId::MeasDlg_PointDirection); }
inline const std::wstring& PointDirectionRadial() { return ::lang::text(::lang::TextId::MeasDlg_PointDirectionRadial); }
inline const std::wstring& PointDirectionAxial() { return ::lang::text(::lang::TextId::MeasDlg_PointDirectionAxial); }
inline const std::wstring& MachineId() { return ::lang::text(::lang::TextId::MeasDlg_MachineId); }
inline const std::wstring& MachinePartId() { return ::lang::text(::lang::TextId::MeasDlg_MachinePartId); }
inline const std::wstring& MinimumSpeed() { return ::lang::text(::lang::TextId::MeasDlg_MinimumSpeed); }
inline const std::wstring& MaximumSpeed() { return ::lang::text(::lang::TextId::MeasDlg_MaximumSpeed); }
inline const std::wstring& Threshold() { return ::lang::text(::lang::TextId::MeasDlg_Threshold); }
inline const std::wstring& Component() { return ::lang::text(::lang::TextId::MeasDlg_Component); }
inline const std::wstring& acdc() { return ::lang::text(::lang::TextId::MeasDlg_acdc); }
inline const std::wstring& ac() { return ::lang::text(::lang::TextId::MeasDlg_ac); }
inline const std::wstring& dc() { return ::lang::text(::lang::TextId::MeasDlg_dc); }
inline const std::wstring& OK() { return ::lang::text(::lang::TextId::MeasDlg_OK); }
inline const std::wstring& user() { return ::lang::text(::lang::TextId::MeasDlg_user); }
inline const std::wstring& undef() { return ::lang::text(::lang::TextId::MeasDlg_undef); }
} // namespace MeasDlg
namespace GlobalDlg {
inline const std::wstring& RecPlaySpeed() { return ::lang::text(::lang::TextId::GlobalDlg_RecPlaySpeed); }
inline const std::wstring& RecPlaySpeedFast() { return ::lang::text(::lang::TextId::GlobalDlg_RecPlaySpeedFast); }
inline const std::wstring& RecPlaySpeedRealTime() { return ::lang::text(::lang::TextId::GlobalDlg_RecPlaySpeedRealTime); }
inline const std::wstring& RecAnalysisStart() { return ::lang::text(::lang::TextId::GlobalDlg_RecAnalysisStart); }
inline const std::wstring& RecAnalysisStartContinue() { return ::lang::text(::lang::TextId::GlobalDlg_RecAnalysisStartContinue); }
inline const std::wstring& RecAnalysisStartBegin() { return ::lang::text(::lang::TextId::GlobalDlg_RecAnalysisStartBegin); }
inline const std::wstring& RecAnalysisStartAgain() { return ::lang::text(::lang::TextId::GlobalDlg_RecAnalysisStartAgain); }
inline const std::wstring& RecAnalysisStartAsk() { return ::lang::text(::lang::TextId::GlobalDlg_RecAnalysisStartAsk); }
inline const std::wstring& WavEncoding() { return ::lang::text(::lang::TextId::GlobalDlg_WavEncoding); }
inline const std::wstring& PCM16b() { return ::lang::text(::lang::TextId::GlobalDlg_PCM16b); }
inline const std::wstring& PCM24b() { return ::lang::text(::lang::TextId::GlobalDlg_PCM24b); }
inline const std::wstring& CursorType() { return ::lang::text(::lang::TextId::GlobalDlg_CursorType); }
inline const std::wstring& CursorTypeLinear() { return ::lang::text(::lang::TextId::GlobalDlg_CursorTypeLinear); }
inline const std::wstring& CursorTypeMaxs() { return ::lang::text(::lang::TextId::GlobalDlg_CursorTypeMaxs); }
inline const std::wstring& ColorScheme() { return ::lang::text(::lang::TextId::GlobalDlg_ColorScheme); }
inline const std::wstring& ColorSchemeBlack() { return ::lang::text(::lang::TextId::GlobalDlg_ColorSchemeBlack); }
inline const std::wstring& ColorSchemeWhite() { return ::lang::text(::lang::TextId::GlobalDlg_ColorSchemeWhite); }
inline const std::wstring& ColorSchemeCreate() { return ::lang::text(::lang::TextId::GlobalDlg_ColorSchemeCreate); }
inline const std::wstring& ButtonTextColor() { return ::lang::text(::lang::TextId::GlobalDlg_ButtonTextColor); }
inline const std::wstring& ButtonTextColorBlack() { return ::lang::text(::lang::TextId::GlobalDlg_ButtonTextColorBlack); }
inline const std::wstring& ButtonTextColorWhite() { return ::lang::text(::lang::TextId::GlobalDlg_ButtonTextColorWhite); }
inline const std::wstring& Grid() { return ::lang::text(::lang::TextId::GlobalDlg_Grid); }
inline const std::wstring& AlignGraphs() { return ::lang::text(::lang::TextId::GlobalDlg_AlignGraphs); }
inline const std::wstring& PeakList() { return ::lang::text(::lang::TextId::GlobalDlg_PeakList); }
inline const std::wstring& FreqUnit() { return ::lang::text(::lang::TextId::GlobalDlg_FreqUnit); }
inline const std::wstring& SpeedUnit() { return ::lang::text(::lang::TextId::GlobalDlg_SpeedUnit); }
inline const std::wstring& PowerFrequency() { return ::lang::text(::lang::TextId::GlobalDlg_PowerFrequency); }
inline const std::wstring& PowerFrequencyUndef() { return ::lang::text(::lang::TextId::GlobalDlg_PowerFrequencyUndef); }
inline const std::wstring& PhaseRange() { return ::lang::text(::lang::TextId::GlobalDlg_PhaseRange); }
inline const std::wstring& DateFormat() { return ::lang::text(::lang::TextId::GlobalDlg_DateFormat); }
inline const std::wstring& DisplayRouteValues() { return ::lang::text(::lang::TextId::GlobalDlg_DisplayRouteValues); }
inline const std::wstring& RouteAutosave() { return ::lang::text(::lang::TextId::GlobalDlg_RouteAutosave); }
inline const std::wstring& RouteAutoforward() { return ::lang::text(::lang::TextId::GlobalDlg_RouteAutoforward); }
inline const std::wstring& RouteSTARTButton() { return ::lang::text(::lang::TextId::GlobalDlg_RouteSTARTButton); }
inline const std::wstring& RouteSTARTButtonStart() { return ::lang::text(::lang::TextId::GlobalDlg_RouteSTARTButtonStart); }
inline const std::wstring& RouteSTARTButtonStartNext() { return ::lang::text(::lang::TextId::GlobalDlg_RouteSTARTButtonStartNext); }
inline const std::wstring& CheckRouteSensors() { return ::lang::text(::lang::TextId::GlobalDlg_CheckRouteSensors); }
inline const std::wstring& DisplaySmallValues() { return ::lang::text(::lang::TextId::GlobalDlg_DisplaySmallValues); }
inline const std::wstring& IcpDelay() { return ::lang::text(::lang::TextId::GlobalDlg_IcpDelay); }
inline const std::wstring& StopIfIcpError() { return ::lang::text(::lang::TextId::GlobalDlg_StopIfIcpError); }
inline const std::wstring& Units() { return ::lang::text(::lang::TextId::GlobalDlg_Units); }
inline const std::wstring& UnitsMetric() { return ::lang::text(::lang::TextId::GlobalDlg_UnitsMetric); }
inline const std::wstring& UnitsImperial() { return ::lang::text(::lang::TextId::GlobalDlg_UnitsImperial); }
inline const std::wstring& UnitsBoth() { return ::lang::text(::lang::TextId::GlobalDlg_UnitsBoth); }
inline const std::wstring& SpectraInCascade() { return ::lang::text(::lang::TextId::GlobalDlg_SpectraInCascade); }
inline const std::wstring& Language() { return ::lang::text(::lang::TextId::GlobalDlg_Language); }
inline const std::wstring& EnableTouchscreen() { return ::lang::text(::lang::TextId::GlobalDlg_EnableTouchscreen); }
inline const std::wstring& KeyboardBacklight() { return ::lang::text(::lang::TextId::GlobalDlg_KeyboardBacklight); }
inline const std::wstring& InterfaceStyle() { return ::lang::text(::lang::TextId::GlobalDlg_InterfaceStyle); }
inline const std::wstring& InterfaceStyleOld() { return ::lang::text(::lang::TextId::GlobalDlg_InterfaceStyleOld); }
inline const std::wstring& InterfaceStyleNew() { return ::lang::text(::lang::TextId::GlobalDlg_InterfaceStyleNew); }
inline const std::wstring& UseRightButtons() { return ::lang::text(::lang::TextId::GlobalDlg_UseRightButtons); }
inline const std::wstring& AnglesCounting() { return ::lang::text(::lang::TextId::GlobalDlg_AnglesCounting); }
inline const std::wstring& withrotation() { return ::lang::text(::lang::TextId::GlobalDlg_withrotation); }
inline const std::wstring& againstrotation() { return ::lang::text(::lang::TextId::GlobalDlg_againstrotation); }
inline const std::wstring& AnglesWithRotation() { return ::lang::text(::lang::TextId::GlobalDlg_AnglesWithRotation); }
inline const std::wstring& AnglesAgainstRotation() { return ::lang::text(::lang::TextId::GlobalDlg_AnglesAgainstRotation); }
inline const std::wstring& AnglesCountingError() { return ::lang::text(::lang::TextId::GlobalDlg_AnglesCountingError); }
inline const std::wstring& DisplayTurnoff() { return ::lang::text(::lang::TextId::GlobalDlg_DisplayTurnoff); }
inline const std::wstring& DisplayTurnoffNever() { return ::lang::text(::lang::TextId::GlobalDlg_DisplayTurnoffNever); }
inline const std::wstring& IsoFilteringOrder() { return ::lang::text(::lang::TextId::GlobalDlg_IsoFilteringOrder); }
inline const std::wstring& IsoFilteringOrderStandard() { return ::lang::text(::lang::TextId::GlobalDlg_IsoFilteringOrderStandard); }
inline const std::wstring& IsoFilteringOrderHigh() { return ::lang::text(::lang::TextId::GlobalDlg_IsoFilteringOrderHigh); }
} // namespace GlobalDlg
namespace TrigDlg {
inline const std::wstring& TriggerMode() { return ::lang::text(::lang::TextId::TrigDlg_TriggerMode); }
inline const std::wstring& AnalyzerTriggerMode() { return ::lang::text(::lang::TextId::TrigDlg_AnalyzerTriggerMode); }
inline const std::wstring& TrigmodeSingle() { return ::lang::text(::lang::TextId::TrigDlg_TrigmodeSingle); }
inline const std::wstring& TrigmodeRetrig() { return ::lang::text(::lang::TextId::TrigDlg_TrigmodeRetrig); }
inline const std::wstring& Trigger() { return ::lang::text(::lang::TextId::TrigDlg_Trigger); }
inline const std::wstring& TriggerFreerun() { return ::lang::text(::lang::TextId::TrigDlg_TriggerFreerun); }
inline const std::wstring& TriggerExternal() { return ::lang::text(::lang::TextId::TrigDlg_TriggerExternal); }
inline const std::wstring& TriggerTacho() { return ::lang::text(::lang::TextId::TrigDlg_TriggerTacho); }
inline const std::wstring& TriggerAmplitude() { return ::lang::text(::lang::TextId::TrigDlg_TriggerAmplitude); }
inline const std::wstring& TriggerManual() { return ::lang::text(::lang::TextId::TrigDlg_TriggerManual); }
inline const std::wstring& TriggerManualSequential() { return ::lang::text(::lang::TextId::TrigDlg_TriggerManualSequential); }
inline const std::wstring& Pretrig() { return ::lang::text(::lang::TextId::TrigDlg_Pretrig); }
inline const std::wstring& RunupTriggerMode() { return ::lang::text(::lang::TextId::TrigDlg_RunupTriggerMode); }
inline const std::wstring& RunupModeAsap() { return ::lang::text(::lang::TextId::TrigDlg_RunupModeAsap); }
inline const std::wstring& RunupModeSpeed() { return ::lang::text(::lang::TextId::TrigDlg_RunupModeSpeed); }
inline const std::wstring& RunupModeTime() { return ::lang::text(::lang::TextId::TrigDlg_RunupModeTime); }
inline const std::wstring& RunupModeTimeOrSpeed() { return ::lang::text(::lang::TextId::TrigDlg_RunupModeTimeOrSpeed); }
inline const std::wstring& RunupModeManual() { return ::lang::text(::lang::TextId::TrigDlg_RunupModeManual); }
inline const std::wstring& RunupModeAsapAll() { return ::lang::text(::lang::TextId::TrigDlg_RunupModeAsapAll); }
inline const std::wstring& RunupSpeed() { return ::lang::text(::lang::TextId::TrigDlg_RunupSpeed); }
inline const std::wstring& RunupTime() { return ::lang::text(::lang::TextId::TrigDlg_RunupTime); }
inline const std::wstring& RunupMinimumSpeed() { return ::lang::text(::lang::TextId::TrigDlg_RunupMinimumSpeed); }
inline const std::wstring& RunupMaximumSpeed() { return ::lang::text(::lang::TextId::TrigDlg_RunupMaximumSpeed); }
inline const std::wstring& TresholdLevel() { return ::lang::text(::lang::TextId::TrigDlg_TresholdLevel); }
inline const std::wstring& TresholdChannel() { return ::lang::text(::lang::TextId::TrigDlg_TresholdChannel); }
inline const std::wstring& UseAmplTacho() { return ::lang::text(::lang::TextId::TrigDlg_UseAmplTacho); }
inline const std::wstring& AmplTachoHysteresis() { return ::lang::text(::lang::TextId::TrigDlg_AmplTachoHysteresis); }
inline const std::wstring& NegativeAveraging() { return ::lang::text(::lang::TextId::TrigDlg_NegativeAveraging); }
} // namespace TrigDlg
namespace TachoSensorDlg {
inline const std::wstring& TrigLevel() { return ::lang::text(::lang::TextId::TachoSensorDlg_TrigLevel); }
inline const std::wstring& TrigEdge() { return ::lang::text(::lang::TextId::TachoSensorDlg_TrigEdge); }
inline const std::wstring& TrigEdgeRising() { return ::lang::text(::lang::TextId::TachoSensorDlg_TrigEdgeRising); }
inline const std::wstring& TrigEdgeFalling() { return ::lang::text(::lang::TextId::TachoSensorDlg_TrigEdgeFalling); }
inline const std::wstring& TachoPulsesPerRotation() { return ::lang::text(::lang::TextId::TachoSensorDlg_TachoPulsesPerRotation); }
inline const std::wstring& MinSpeed() { return ::lang::text(::lang::TextId::TachoSensorDlg_MinSpeed); }
inline const std::wstring& SpeedMul() { return ::lang::text(::lang::TextId::TachoSensorDlg_SpeedMul); }
} // namespace TachoSensorDlg
namespace SensorDlg {
inline const std::wstring& Type() { return ::lang::text(::lang::TextId::SensorDlg_Type); }
inline const std::wstring& wired() { return ::lang::text(::lang::TextId::SensorDlg_wired); }
inline const std::wstring& wireless() { return ::lang::text(::lang::TextId::SensorDlg_wireless); }
inline const std::wstring& SerialNumber() { return ::lang::text(::lang::TextId::SensorDlg_SerialNumber); }
inline const std::wstring& undefinedsn() { return ::lang::text(::lang::TextId::SensorDlg_undefinedsn); }
inline const std::wstring& Axis() { return ::lang::text(::lang::TextId::SensorDlg_Axis); }
inline const std::wstring& Name() { return ::lang::text(::lang::TextId::SensorDlg_Name); }
inline const std::wstring& DcGapChannel() { return ::lang::text(::lang::TextId::SensorDlg_DcGapChannel); }
inline const std::wstring& DcGapChannelUndef() { return ::lang::text(::lang::TextId::SensorDlg_DcGapChannelUndef); }
inline const std::wstring& Position() { return ::lang::text(::lang::TextId::SensorDlg_Position); }
inline const std::wstring& PositionUndef() { return ::lang::text(::lang::TextId::SensorDlg_PositionUndef); }
inline const std::wstring& Icp() { return ::lang::text(::lang::TextId::SensorDlg_Icp); }
inline const std::wstring& Sensitivity() { return ::lang::text(::lang::TextId::SensorDlg_Sensitivity); }
inline const std::wstring& Unit() { return ::lang::text(::lang::TextId::SensorDlg_Unit); }
inline const std::wstring& Offset() { return ::lang::text(::lang::TextId::SensorDlg_Offset); }
inline const std::wstring& linearized() { return ::lang::text(::lang::TextId::SensorDlg_linearized); }
inline const std::wstring& SensorAlreadyDefined() { return ::lang::text(::lang::TextId::SensorDlg_SensorAlreadyDefined); }
inline const std::wstring& LoadParametersQuestion() { return ::lang::text(::lang::TextId::SensorDlg_LoadParametersQuestion); }
inline const std::wstring& RewriteParametersQuestion() { return ::lang::text(::lang::TextId::SensorDlg_RewriteParametersQuestion); }
inline const std::wstring& ErrReadingSensorsList() { return ::lang::text(::lang::TextId::SensorDlg_ErrReadingSensorsList); }
inline const std::wstring& ErrWritingSensorsList() { return ::lang::text(::lang::TextId::SensorDlg_ErrWritingSensorsList); }
} // namespace SensorDlg
namespace Balancer {
inline const std::wstring& InitialRunx() { return ::lang::text(::lang::TextId::Balancer_InitialRunx); }
inline const std::wstring& TrialRunx() { return ::lang::text(::lang::TextId::Balancer_TrialRunx); }
inline const std::wstring& CorrectionRunx() { return ::lang::text(::lang::TextId::Balancer_CorrectionRunx); }
inline const std::wstring& EnterValues() { return ::lang::text(::lang::TextId::Balancer_EnterValues); }
inline const std::wstring& EnterTrial() { return ::lang::text(::lang::TextId::Balancer_EnterTrial); }
inline const std::wstring& CorrectionWeightx() { return ::lang::text(::lang::TextId::Balancer_CorrectionWeightx); }
inline const std::wstring& Result() { return ::lang::text(::lang::TextId::Balancer_Result); }
inline const std::wstring& WithTrial() { return ::lang::text(::lang::TextId::Balancer_WithTrial); }
inline const std::wstring& WithoutTrial() { return ::lang::text(::lang::TextId::Balancer_WithoutTrial); }
inline const std::wstring& Point() { return ::lang::text(::lang::TextId::Balancer_Point); }
inline const std::wstring& Plane() { return ::lang::text(::lang::TextId::Balancer_Plane); }
inline const std::wstring& ResidualVibrations() { return ::lang::text(::lang::TextId::Balancer_ResidualVibrations); }
inline const std::wstring& Ampl() { return ::lang::text(::lang::TextId::Balancer_Ampl); }
inline const std::wstring& Phase() { return ::lang::text(::lang::TextId::Balancer_Phase); }
inline const std::wstring& Speed() { return ::lang::text(::lang::TextId::Balancer_Speed); }
inline const std::wstring& DF() { return ::lang::text(::lang::TextId::Balancer_DF); }
inline const std::wstring& DFA() { return ::lang::text(::lang::TextId::Balancer_DFA); }
inline const std::wstring& DFP() { return ::lang::text(::lang::TextId::Balancer_DFP); }
inline const std::wstring& TrialWeight() { return ::lang::text(::lang::TextId::Balancer_TrialWeight); }
inline const std::wstring& TrialWeightInPlane() { return ::lang::text(::lang::TextId::Balancer_TrialWeightInPlane); }
inline const std::wstring& RecommendedTrial() { return ::lang::text(::lang::TextId::Balancer_RecommendedTrial); }
inline const std::wstring& TrialPosition() { return ::lang::text(::lang::TextId::Balancer_TrialPosition); }
inline const std::wstring& TrialComponent() { return ::lang::text(::lang::TextId::Balancer_TrialComponent); }
inline const std::wstring& Angle() { return ::lang::text(::lang::TextId::Balancer_Angle); }
inline const std::wstring& SlidingBlock() { return ::lang::text(::lang::TextId::Balancer_SlidingBlock); }
inline const std::wstring& Component() { return ::lang::text(::lang::TextId::Balancer_Component); }
inline const std::wstring& Arc() { return ::lang::text(::lang::TextId::Balancer_Arc); }
inline const std::wstring& ArcShortcut() { return ::lang::text(::lang::TextId::Balancer_ArcShortcut); }
inline const std::wstring& Effect() { return ::lang::text(::lang::TextId::Balancer_Effect); }
inline const std::wstring& Unbalance() { return ::lang::text(::lang::TextId::Balancer_Unbalance); }
inline const std::wstring& PermUnbalance() { return ::lang::text(::lang::TextId::Balancer_PermUnbalance); }
inline const std::wstring& InitUnbalance() { return ::lang::text(::lang::TextId::Balancer_InitUnbalance); }
inline const std::wstring& ResUnbalance() { return ::lang::text(::lang::TextId::Balancer_ResUnbalance); }
inline const std::wstring& InitQuality() { return ::lang::text(::lang::TextId::Balancer_InitQuality); }
inline const std::wstring& ResQuality() { return ::lang::text(::lang::TextId::Balancer_ResQuality); }
inline const std::wstring& InitUnbalanceAndQuality() { return ::lang::text(::lang::TextId::Balancer_InitUnbalanceAndQuality); }
inline const std::wstring& ResUnbalanceAndQuality() { return ::lang::text(::lang::TextId::Balancer_ResUnbalanceAndQuality); }
inline const std::wstring& DeleteExistingValues() { return ::lang::text(::lang::TextId::Balancer_DeleteExistingValues); }
inline const std::wstring& DeleteNext() { return ::lang::text(::lang::TextId::Balancer_DeleteNext); }
inline const std::wstring& DeleteAll() { return ::lang::text(::lang::TextId::Balancer_DeleteAll); }
inline const std::wstring& DeleteRunsAfterTrialRunQuestion() { return ::lang::text(::lang::TextId::Balancer_DeleteRunsAfterTrialRunQuestion); }
inline const std::wstring& SplitCorrectionWeight() { return ::lang::text(::lang::TextId::Balancer_SplitCorrectionWeight); }
inline const std::wstring& SetDefaultAngle() { return ::lang::text(::lang::TextId::Balancer_SetDefaultAngle); }
inline const std::wstring& ChangeComponents() { return ::lang::text(::lang::TextId::Balancer_ChangeComponents); }
inline const std::wstring& SetDefaultComponents() { return ::lang::text(::lang::TextId::Balancer_SetDefaultComponents); }
inline const std::wstring& EnterFirstAngle() { return ::lang::text(::lang::TextId::Balancer_EnterFirstAngle); }
inline const std::wstring& EnterSecondAngle() { return ::lang::text(::lang::TextId::Balancer_EnterSecondAngle); }
inline const std::wstring& EnterFirstComponent() { return ::lang::text(::lang::TextId::Balancer_EnterFirstComponent); }
inline const std::wstring& EnterSecondComponent() { return ::lang::text(::lang::TextId::Balancer_EnterSecondComponent); }
inline const std::wstring& Error() { return ::lang::text(::lang::TextId::Balancer_Error); }
inline const std::wstring& Warning() { return ::lang::text(::lang::TextId::Balancer_Warning); }
inline const std::wstring& EnterSlidingBlocksAngles() { return ::lang::text(::lang::TextId::Balancer_EnterSlidingBlocksAngles); }
inline const std::wstring& ChangeSomeSlidingBlocksPositions() { return ::lang::text(::lang::TextId::Balancer_ChangeSomeSlidingBlocksPositions); }
} // namespace Balancer
namespace BalancerError {
inline const std::wstring& UnstableOrUndefPhase() { return ::lang::text(::lang::TextId::BalancerError_UnstableOrUndefPhase); }
inline const std::wstring& NoMoreRuns() { return ::lang::text(::lang::TextId::BalancerError_NoMoreRuns); }
inline const std::wstring& TrialLowEffect() { return ::lang::text(::lang::TextId::BalancerError_TrialLowEffect); }
inline const std::wstring& CannotContinue() { return ::lang::text(::lang::TextId::BalancerError_CannotContinue); }
inline const std::wstring& AmplChangeVector() { return ::lang::text(::lang::TextId::BalancerError_AmplChangeVector); }
inline const std::wstring& Speed() { return ::lang::text(::lang::TextId::BalancerError_Speed); }
inline const std::wstring& UndefVals() { return ::lang::text(::lang::TextId::BalancerError_UndefVals); }
inline const std::wstring& TrialNotDefined() { return ::lang::text(::lang::TextId::BalancerError_TrialNotDefined); }
inline const std::wstring& AmplitudeError() { return ::lang::text(::lang::TextId::BalancerError_AmplitudeError); }
inline const std::wstring& DynamicFactorError() { return ::lang::text(::lang::TextId::BalancerError_DynamicFactorError); }
inline const std::wstring& AmplUnitCouldNotBeChangedBecauseSpeed() { return ::lang::text(::lang::TextId::BalancerError_AmplUnitCouldNotBeChangedBecauseSpeed); }
inline const std::wstring& SpeedError() { return ::lang::text(::lang::TextId::BalancerError_SpeedError); }
} // namespace BalancerError
namespace BalancerProtocol {
inline const std::wstring& BalancingBy() { return ::lang::text(::lang::TextId::BalancerProtocol_BalancingBy); }
inline const std::wstring& ProtocolBy() { return ::lang::text(::lang::TextId::BalancerProtocol_ProtocolBy); }
inline const std::wstring& Name() { return ::lang::text(::lang::TextId::BalancerProtocol_Name); }
inline const std::wstring& DateTime() { return ::lang::text(::lang::TextId::BalancerProtocol_DateTime); }
inline const std::wstring& Trial() { return ::lang::text(::lang::TextId::BalancerProtocol_Trial); }
inline const std::wstring& Trial2() { return ::lang::text(::lang::TextId::BalancerProtocol_Trial2); }
inline const std::wstring& Notes() { return ::lang::text(::lang::TextId::BalancerProtocol_Notes); }
inline const std::wstring& measured() { return ::lang::text(::lang::TextId::BalancerProtocol_measured); }
inline const std::wstring& entered() { return ::lang::text(::lang::TextId::BalancerProtocol_entered); }
inline const std::wstring& NotUsed() { return ::lang::text(::lang::TextId::BalancerProtocol_NotUsed); }
inline const std::wstring& Saved() { return ::lang::text(::lang::TextId::BalancerProtocol_Saved); }
inline const std::wstring& NotSaved() { return ::lang::text(::lang::TextId::BalancerProtocol_NotSaved); }
inline const std::wstring& in_tolerance() { return ::lang::text(::lang::TextId::BalancerProtocol_in_tolerance); }
inline const std::wstring& outof_tolerance() { return ::lang::text(::lang::TextId::BalancerProtocol_outof_tolerance); }
} // namespace BalancerProtocol
namespace BalancerBasicDlg {
inline const std::wstring& Planes() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Planes); }
inline const std::wstring& Points() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Points); }
inline const std::wstring& Image() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Image); }
inline const std::wstring& ImageUndef() { return ::lang::text(::lang::TextId::BalancerBasicDlg_ImageUndef); }
inline const std::wstring& ImageOverhungRotor() { return ::lang::text(::lang::TextId::BalancerBasicDlg_ImageOverhungRotor); }
inline const std::wstring& ImageIntermediateRotor() { return ::lang::text(::lang::TextId::BalancerBasicDlg_ImageIntermediateRotor); }
inline const std::wstring& ImageOutsideRotors() { return ::lang::text(::lang::TextId::BalancerBasicDlg_ImageOutsideRotors); }
inline const std::wstring& Look() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Look); }
inline const std::wstring& LookRight() { return ::lang::text(::lang::TextId::BalancerBasicDlg_LookRight); }
inline const std::wstring& LookLeft() { return ::lang::text(::lang::TextId::BalancerBasicDlg_LookLeft); }
inline const std::wstring& Rotation() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Rotation); }
inline const std::wstring& Rot() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Rot); }
inline const std::wstring& RotationCW() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RotationCW); }
inline const std::wstring& RotationCCW() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RotationCCW); }
inline const std::wstring& RotationUndef() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RotationUndef); }
inline const std::wstring& RemoveTrial() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RemoveTrial); }
inline const std::wstring& RemoveTrialYes() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RemoveTrialYes); }
inline const std::wstring& RemoveTrialNo() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RemoveTrialNo); }
inline const std::wstring& KeepTrialQuestion() { return ::lang::text(::lang::TextId::BalancerBasicDlg_KeepTrialQuestion); }
inline const std::wstring& KeepTrialQuestion2() { return ::lang::text(::lang::TextId::BalancerBasicDlg_KeepTrialQuestion2); }
inline const std::wstring& RemoveTrialInfo1() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RemoveTrialInfo1); }
inline const std::wstring& KeepTrialInfo1() { return ::lang::text(::lang::TextId::BalancerBasicDlg_KeepTrialInfo1); }
inline const std::wstring& RemoveTrialInfo2() { return ::lang::text(::lang::TextId::BalancerBasicDlg_RemoveTrialInfo2); }
inline const std::wstring& KeepTrialInfo2() { return ::lang::text(::lang::TextId::BalancerBasicDlg_KeepTrialInfo2); }
inline const std::wstring& Components() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Components); }
inline const std::wstring& ComponentsAsPlane1() { return ::lang::text(::lang::TextId::BalancerBasicDlg_ComponentsAsPlane1); }
inline const std::wstring& ComponentsNone() { return ::lang::text(::lang::TextId::BalancerBasicDlg_ComponentsNone); }
inline const std::wstring& ComponentsEnterNumber() { return ::lang::text(::lang::TextId::BalancerBasicDlg_ComponentsEnterNumber); }
inline const std::wstring& PointChannel() { return ::lang::text(::lang::TextId::BalancerBasicDlg_PointChannel); }
inline const std::wstring& PointAChannel() { return ::lang::text(::lang::TextId::BalancerBasicDlg_PointAChannel); }
inline const std::wstring& PointBChannel() { return ::lang::text(::lang::TextId::BalancerBasicDlg_PointBChannel); }
inline const std::wstring& Measmode() { return ::lang::text(::lang::TextId::BalancerBasicDlg_Measmode); }
inline const std::wstring& MeasmodeSingle() { return ::lang::text(::lang::TextId::BalancerBasicDlg_MeasmodeSingle); }
inline const std::wstring& MeasmodeOnlineMeter() { return ::lang::text(::lang::TextId::BalancerBasicDlg_MeasmodeOnlineMeter); }
inline const std::wstring& CorrectionWeights() { return ::lang::text(::lang::TextId::BalancerBasicDlg_CorrectionWeights); }
inline const std::wstring& add() { return ::lang::text(::lang::TextId::BalancerBasicDlg_add); }
inline const std::wstring& remove() { return ::lang::text(::lang::TextId::BalancerBasicDlg_remove); }
inline const std::wstring& slidingBlocks() { return ::lang::text(::lang::TextId::BalancerBasicDlg_slidingBlocks); }
inline const std::wstring& SlidingBlocksNumber() { return ::lang::text(::lang::TextId::BalancerBasicDlg_SlidingBlocksNumber); }
} // namespace BalancerBasicDlg
namespace BalancerRotorDlg {
inline const std::wstring& Mass() { return ::lang::text(::lang::TextId::BalancerRotorDlg_Mass); }
inline const std::wstring& Radius() { return ::lang::text(::lang::TextId::BalancerRotorDlg_Radius); }
inline const std::wstring& EnterValue() { return ::lang::text(::lang::TextId::BalancerRotorDlg_EnterValue); }
inline const std::wstring& QualityGrade() { return ::lang::text(::lang::TextId::BalancerRotorDlg_QualityGrade); }
inline const std::wstring& OperatingSpeed() { return ::lang::text(::lang::TextId::BalancerRotorDlg_OperatingSpeed); }
inline const std::wstring& BalancingSpeed() { return ::lang::text(::lang::TextId::BalancerRotorDlg_BalancingSpeed); }
inline const std::wstring& sameasbalancingspeed() { return ::lang::text(::lang::TextId::BalancerRotorDlg_sameasbalancingspeed); }
} // namespace BalancerRotorDlg
namespace Error {
inline const std::wstring& InputBufFull() { return ::lang::text(::lang::TextId::Error_InputBufFull); }
inline const std::wstring& NoSpace() { return ::lang::text(::lang::TextId::Error_NoSpace); }
inline const std::wstring& MaxMeas() { return ::lang::text(::lang::TextId::Error_MaxMeas); }
inline const std::wstring& EndOfRec() { return ::lang::text(::lang::TextId::Error_EndOfRec); }
inline const std::wstring& Head() { return ::lang::text(::lang::TextId::Error_Head); }
inline const std::wstring& Stream() { return ::lang::text(::lang::TextId::Error_Stream); }
inline const std::wstring& Icp() { return ::lang::text(::lang::TextId::Error_Icp); }
inline const std::wstring& Overload() { return ::lang::text(::lang::TextId::Error_Overload); }
inline const std::wstring& NoData() { return ::lang::text(::lang::TextId::Error_NoData); }
inline const std::wstring& HiSpeed() { return ::lang::text(::lang::TextId::Error_HiSpeed); }
inline const std::wstring& LoSpeed() { return ::lang::text(::lang::TextId::Error_LoSpeed); }
inline const std::wstring& NoSpeed() { return ::lang::text(::lang::TextId::Error_NoSpeed); }
inline const std::wstring& NoTrig() { return ::lang::text(::lang::TextId::Error_NoTrig); }
inline const std::wstring& UnstableAmplitude() { return ::lang::text(::lang::TextId::Error_UnstableAmplitude); }
inline const std::wstring& UnstablePhase() { return ::lang::text(::lang::TextId::Error_UnstablePhase); }
inline const std::wstring& UnstableSpeed() { return ::lang::text(::lang::TextId::Error_UnstableSpeed); }
inline const std::wstring& UnstableLineFreq() { return ::lang::text(::lang::TextId::Error_UnstableLineFreq); }
inline const std::wstring& Memory() { return ::lang::text(::lang::TextId::Error_Memory); }
inline const std::wstring& LineFreqError() { return ::lang::text(::lang::TextId::Error_LineFreqError); }
inline const std::wstring& SetupError() { return ::lang::text(::lang::TextId::Error_SetupError); }
inline const std::wstring& BordersCrossed() { return ::lang::text(::lang::TextId::Error_BordersCrossed); }
inline const std::wstring& MachineNotRunning() { return ::lang::text(::lang::TextId::Error_MachineNotRunning); }
inline const std::wstring& ConditionNotMet() { return ::lang::text(::lang::TextId::Error_ConditionNotMet); }
inline const std::wstring& SpeedConditionNotMet() { return ::lang::text(::lang::TextId::Error_SpeedConditionNotMet); }
inline const std::wstring& WaitingForControlButton() { return ::lang::text(::lang::TextId::Error_WaitingForControlButton); }
inline const std::wstring& NotAvailable() { return ::lang::text(::lang::TextId::Error_NotAvailable); }
inline const std::wstring& ControllCellError() { return ::lang::text(::lang::TextId::Error_ControllCellError); }
inline const std::wstring& Unknown() { return ::lang::text(::lang::TextId::Error_Unknown); }
} // namespace Error
namespace DeviceMsg {
inline const std::wstring& ReadingFromInput() { return ::lang::text(::lang::TextId::DeviceMsg_ReadingFromInput); }
inline const std::wstring& MeasNotComplet() { return ::lang::text(::lang::TextId::DeviceMsg_MeasNotComplet); }
inline const std::wstring& Measuring() { return ::lang::text(::lang::TextId::DeviceMsg_Measuring); }
inline const std::wstring& ContinualSaving() { return ::lang::text(::lang::TextId::DeviceMsg_ContinualSaving); }
inline const std::wstring& WaitingTrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingTrig); }
inline const std::wstring& WaitingTachoTrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingTachoTrig); }
inline const std::wstring& WaitingSpeed() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingSpeed); }
inline const std::wstring& WaitingExternalTrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingExternalTrig); }
inline const std::wstring& WaitingAmplitudeTrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingAmplitudeTrig); }
inline const std::wstring& WaitingManualTrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingManualTrig); }
inline const std::wstring& WaitingRetrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingRetrig); }
inline const std::wstring& WaitingSpeedRetrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingSpeedRetrig); }
inline const std::wstring& WaitingTimeRetrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingTimeRetrig); }
inline const std::wstring& WaitingTimeOrSpeedRetrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingTimeOrSpeedRetrig); }
inline const std::wstring& WaitingManualRetrig() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingManualRetrig); }
inline const std::wstring& WaitingRunupSpeed() { return ::lang::text(::lang::TextId::DeviceMsg_WaitingRunupSpeed); }
inline const std::wstring& NegativeAveragingInitialization() { return ::lang::text(::lang::TextId::DeviceMsg_NegativeAveragingInitialization); }
inline const std::wstring& DontHit() { return ::lang::text(::lang::TextId::DeviceMsg_DontHit); }
inline const std::wstring& PressEnterForTrig() { return ::lang::text(::lang::TextId::DeviceMsg_PressEnterForTrig); }
inline const std::wstring& PressEnterForRetrig() { return ::lang::text(::lang::TextId::DeviceMsg_PressEnterForRetrig); }
inline const std::wstring& Init() { return ::lang::text(::lang::TextId::DeviceMsg_Init); }
inline const std::wstring& Stopping() { return ::lang::text(::lang::TextId::DeviceMsg_Stopping); }
inline const std::wstring& FinishingAveraging() { return ::lang::text(::lang::TextId::DeviceMsg_FinishingAveraging); }
inline const std::wstring& WifiNotFound() { return ::lang::text(::lang::TextId::DeviceMsg_WifiNotFound); }
inline const std::wstring& WifiNotAvailable() { return ::lang::text(::lang::TextId::DeviceMsg_WifiNotAvailable); }
inline const std::wstring& DriverNotFound() { return ::lang::text(::lang::TextId::DeviceMsg_DriverNotFound); }
inline const std::wstring& HotspotNotCreated() { return ::lang::text(::lang::TextId::DeviceMsg_HotspotNotCreated); }
inline const std::wstring& DeviceNotFound() { return ::lang::text(::lang::TextId::DeviceMsg_DeviceNotFound); }
inline const std::wstring& Disconnected() { return ::lang::text(::lang::TextId::DeviceMsg_Disconnected); }
} // namespace DeviceMsg
namespace GraphPropertiesDlg {
inline const std::wstring& StatisticsTable() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_StatisticsTable); }
inline const std::wstring& CursorPosition() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CursorPosition); }
inline const std::wstring& CursorType() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CursorType); }
inline const std::wstring& CursorTypeSingle() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CursorTypeSingle); }
inline const std::wstring& CursorTypeHarm() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CursorTypeHarm); }
inline const std::wstring& CursorTypeSideband() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CursorTypeSideband); }
inline const std::wstring& CursorTypeDelta() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CursorTypeDelta); }
inline const std::wstring& CursorTypePeriodic() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CursorTypePeriodic); }
inline const std::wstring& PrimaryCursor() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursor); }
inline const std::wstring& PrimaryCursorAmpl() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorAmpl); }
inline const std::wstring& PrimaryCursorPhase() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorPhase); }
inline const std::wstring& PrimaryCursorCoh() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorCoh); }
inline const std::wstring& PrimaryCursorReal() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorReal); }
inline const std::wstring& PrimaryCursorImag() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorImag); }
inline const std::wstring& PrimaryCursorA() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorA); }
inline const std::wstring& PrimaryCursorB() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorB); }
inline const std::wstring& PrimaryCursorX() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorX); }
inline const std::wstring& PrimaryCursorY() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PrimaryCursorY); }
inline const std::wstring& AxisZ() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisZ); }
inline const std::wstring& AxisZTime() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisZTime); }
inline const std::wstring& AxisZSpeed() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisZSpeed); }
inline const std::wstring& AxisZRegular() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisZRegular); }
inline const std::wstring& OrderZ() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_OrderZ); }
inline const std::wstring& OrderZFirstInFront() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_OrderZFirstInFront); }
inline const std::wstring& OrderZLastInFront() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_OrderZLastInFront); }
inline const std::wstring& View() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_View); }
inline const std::wstring& TimeViewLinear() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_TimeViewLinear); }
inline const std::wstring& TimeViewCircular() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_TimeViewCircular); }
inline const std::wstring& SpecViewAmplitude() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SpecViewAmplitude); }
inline const std::wstring& SpecViewWaterfall() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SpecViewWaterfall); }
inline const std::wstring& SpecViewFlat() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SpecViewFlat); }
inline const std::wstring& SpecViewPhase() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SpecViewPhase); }
inline const std::wstring& SpecViewTime() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SpecViewTime); }
inline const std::wstring& OrbitViewOrbit() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_OrbitViewOrbit); }
inline const std::wstring& CenterLineViewCenterline() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_CenterLineViewCenterline); }
inline const std::wstring& OrbitViewAB() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_OrbitViewAB); }
inline const std::wstring& OrbitViewXY() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_OrbitViewXY); }
inline const std::wstring& ApsViewSingle() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ApsViewSingle); }
inline const std::wstring& ApsViewAps_t() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ApsViewAps_t); }
inline const std::wstring& ApsViewAp_s() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ApsViewAp_s); }
inline const std::wstring& ApsViewAd_s() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ApsViewAd_s); }
inline const std::wstring& ApsViewPolar() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ApsViewPolar); }
inline const std::wstring& ApsView3D() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ApsView3D); }
inline const std::wstring& PhaseShiftViewLinear() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PhaseShiftViewLinear); }
inline const std::wstring& PhaseShiftViewPolar() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PhaseShiftViewPolar); }
inline const std::wstring& GraphLines() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_GraphLines); }
inline const std::wstring& GraphLinesContinuous() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_GraphLinesContinuous); }
inline const std::wstring& GraphLinesDiscrete() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_GraphLinesDiscrete); }
inline const std::wstring& GraphLinesBoth() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_GraphLinesBoth); }
inline const std::wstring& OrdaTable() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_OrdaTable); }
inline const std::wstring& RangeDb() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_RangeDb); }
inline const std::wstring& FrespViewAmplPhase() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewAmplPhase); }
inline const std::wstring& FrespViewRealImag() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewRealImag); }
inline const std::wstring& FrespViewNyquist() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewNyquist); }
inline const std::wstring& FrespViewAmpl() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewAmpl); }
inline const std::wstring& FrespViewPhase() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewPhase); }
inline const std::wstring& FrespViewCoh() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewCoh); }
inline const std::wstring& FrespViewTime() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewTime); }
inline const std::wstring& FrespViewAmplitudes() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrespViewAmplitudes); }
inline const std::wstring& Display() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_Display); }
inline const std::wstring& DisplayValue() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_DisplayValue); }
inline const std::wstring& DisplayTrend() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_DisplayTrend); }
inline const std::wstring& AxisX() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisX); }
inline const std::wstring& AxisY() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisY); }
inline const std::wstring& AxisLinear() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisLinear); }
inline const std::wstring& AxisLogaritmic() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisLogaritmic); }
inline const std::wstring& AxisDb() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AxisDb); }
inline const std::wstring& Scale() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_Scale); }
inline const std::wstring& XScaleMinimum() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_XScaleMinimum); }
inline const std::wstring& XScaleMaximum() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_XScaleMaximum); }
inline const std::wstring& ScaleMax() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ScaleMax); }
inline const std::wstring& ScaleAuto() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ScaleAuto); }
inline const std::wstring& ScaleFix() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_ScaleFix); }
inline const std::wstring& SpeedPeriod() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SpeedPeriod); }
inline const std::wstring& FTFPeriod() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FTFPeriod); }
inline const std::wstring& BSF2Period() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_BSF2Period); }
inline const std::wstring& BPFOPeriod() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_BPFOPeriod); }
inline const std::wstring& BPFIPeriod() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_BPFIPeriod); }
inline const std::wstring& SynchTable() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SynchTable); }
inline const std::wstring& FftOutput() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FftOutput); }
inline const std::wstring& AmplitudeSpectrum() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AmplitudeSpectrum); }
inline const std::wstring& PowerSpectrum() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PowerSpectrum); }
inline const std::wstring& AmplitudeSpectralDensity() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_AmplitudeSpectralDensity); }
inline const std::wstring& PowerSpectralDensity() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PowerSpectralDensity); }
inline const std::wstring& EnergySpectralDensity() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_EnergySpectralDensity); }
inline const std::wstring& Order() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_Order); }
inline const std::wstring& GraphUnit() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_GraphUnit); }
inline const std::wstring& sameAsMeas() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_sameAsMeas); }
inline const std::wstring& FrfFormat() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_FrfFormat); }
inline const std::wstring& default_() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_default); }
inline const std::wstring& accelerance() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_accelerance); }
inline const std::wstring& mobility() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_mobility); }
inline const std::wstring& compliance() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_compliance); }
inline const std::wstring& dynamicmass() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_dynamicmass); }
inline const std::wstring& mechanicalimpedance() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_mechanicalimpedance); }
inline const std::wstring& dynamicstiffness() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_dynamicstiffness); }
inline const std::wstring& TimeAxisUnit() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_TimeAxisUnit); }
inline const std::wstring& timeunit() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_timeunit); }
inline const std::wstring& degrees() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_degrees); }
inline const std::wstring& HarmonicLines() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_HarmonicLines); }
inline const std::wstring& SidebandLines() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_SidebandLines); }
inline const std::wstring& PeriodicLines() { return ::lang::text(::lang::TextId::GraphPropertiesDlg_PeriodicLines); }
} // namespace GraphPropertiesDlg
namespace SynchTable {
inline const std::wstring& SubSynch() { return ::lang::text(::lang::TextId::SynchTable_SubSynch); }
inline const std::wstring& Synch() { return ::lang::text(::lang::TextId::SynchTable_Synch); }
inline const std::wstring& NonSynch() { return ::lang::text(::lang::TextId::SynchTable_NonSynch); }
inline const std::wstring& Elect() { return ::lang::text(::lang::TextId::SynchTable_Elect); }
} // namespace SynchTable
namespace RecordDlg {
inline const std::wstring& EditRecord() { return ::lang::text(::lang::TextId::RecordDlg_EditRecord); }
inline const std::wstring& TrigsLost() { return ::lang::text(::lang::TextId::RecordDlg_TrigsLost); }
inline const std::wstring& NoData() { return ::lang::text(::lang::TextId::RecordDlg_NoData); }
inline const std::wstring& Length() { return ::lang::text(::lang::TextId::RecordDlg_Length); }
inline const std::wstring& Time() { return ::lang::text(::lang::TextId::RecordDlg_Time); }
inline const std::wstring& Date() { return ::lang::text(::lang::TextId::RecordDlg_Date); }
inline const std::wstring& FrequencyRange() { return ::lang::text(::lang::TextId::RecordDlg_FrequencyRange); }
inline const std::wstring& Group() { return ::lang::text(::lang::TextId::RecordDlg_Group); }
inline const std::wstring& Pretrig() { return ::lang::text(::lang::TextId::RecordDlg_Pretrig); }
inline const std::wstring& RecTrigger() { return ::lang::text(::lang::TextId::RecordDlg_RecTrigger); }
inline const std::wstring& RecTriggerFreerun() { return ::lang::text(::lang::TextId::RecordDlg_RecTriggerFreerun); }
inline const std::wstring& RecTriggerExternal() { return ::lang::text(::lang::TextId::RecordDlg_RecTriggerExternal); }
inline const std::wstring& RecTriggerAmplitude() { return ::lang::text(::lang::TextId::RecordDlg_RecTriggerAmplitude); }
inline const std::wstring& RequiredTime() { return ::lang::text(::lang::TextId::RecordDlg_RequiredTime); }
inline const std::wstring& RequiredTimeManuallyStopped() { return ::lang::text(::lang::TextId::RecordDlg_RequiredTimeManuallyStopped); }
} // namespace RecordDlg
namespace Recorder {
inline const std::wstring& RecPreviewLoading() { return ::lang::text(::lang::TextId::Recorder_RecPreviewLoading); }
inline const std::wstring& RecSavingSelection() { return ::lang::text(::lang::TextId::Recorder_RecSavingSelection); }
inline const std::wstring& ExportToWav() { return ::lang::text(::lang::TextId::Recorder_ExportToWav); }
inline const std::wstring& ExportToWavSettings() { return ::lang::text(::lang::TextId::Recorder_ExportToWavSettings); }
inline const std::wstring& Range() { return ::lang::text(::lang::TextId::Recorder_Range); }
inline const std::wstring& RangeAuto() { return ::lang::text(::lang::TextId::Recorder_RangeAuto); }
inline const std::wstring& RangeMax() { return ::lang::text(::lang::TextId::Recorder_RangeMax); }
inline const std::wstring& Mixer() { return ::lang::text(::lang::TextId::Recorder_Mixer); }
inline const std::wstring& WavOverload() { return ::lang::text(::lang::TextId::Recorder_WavOverload); }
} // namespace Recorder
namespace MerolDlg {
inline const std::wstring& Channel() { return ::lang::text(::lang::TextId::MerolDlg_Channel); }
inline const std::wstring& UseTacho() { return ::lang::text(::lang::TextId::MerolDlg_UseTacho); }
inline const std::wstring& UseTachoYes() { return ::lang::text(::lang::TextId::MerolDlg_UseTachoYes); }
inline const std::wstring& UseTachoNo() { return ::lang::text(::lang::TextId::MerolDlg_UseTachoNo); }
inline const std::wstring& Velfmin() { return ::lang::text(::lang::TextId::MerolDlg_Velfmin); }
inline const std::wstring& VelLimitsMultiplier() { return ::lang::text(::lang::TextId::MerolDlg_VelLimitsMultiplier); }
inline const std::wstring& Accfmin() { return ::lang::text(::lang::TextId::MerolDlg_Accfmin); }
inline const std::wstring& AccLimitsMultiplier() { return ::lang::text(::lang::TextId::MerolDlg_AccLimitsMultiplier); }
} // namespace MerolDlg
namespace Merol {
inline const std::wstring& Settings() { return ::lang::text(::lang::TextId::Merol_Settings); }
inline const std::wstring& PercentDistribution() { return ::lang::text(::lang::TextId::Merol_PercentDistribution); }
inline const std::wstring& ConditionOk() { return ::lang::text(::lang::TextId::Merol_ConditionOk); }
inline const std::wstring& ConditionWarning() { return ::lang::text(::lang::TextId::Merol_ConditionWarning); }
inline const std::wstring& ConditionDanger() { return ::lang::text(::lang::TextId::Merol_ConditionDanger); }
inline const std::wstring& Unbalance() { return ::lang::text(::lang::TextId::Merol_Unbalance); }
inline const std::wstring& Misalignment() { return ::lang::text(::lang::TextId::Merol_Misalignment); }
inline const std::wstring& Looseness() { return ::lang::text(::lang::TextId::Merol_Looseness); }
inline const std::wstring& Other() { return ::lang::text(::lang::TextId::Merol_Other); }
inline const std::wstring& BearingFailure() { return ::lang::text(::lang::TextId::Merol_BearingFailure); }
} // namespace Merol
namespace MCADlg {
inline const std::wstring& _3Phases() { return ::lang::text(::lang::TextId::MCADlg__3Phases); }
inline const std::wstring& Phase() { return ::lang::text(::lang::TextId::MCADlg_Phase); }
inline const std::wstring& Poles() { return ::lang::text(::lang::TextId::MCADlg_Poles); }
inline const std::wstring& RotorBars() { return ::lang::text(::lang::TextId::MCADlg_RotorBars); }
inline const std::wstring& LineFreq() { return ::lang::text(::lang::TextId::MCADlg_LineFreq); }
inline const std::wstring& SpeedFreq() { return ::lang::text(::lang::TextId::MCADlg_SpeedFreq); }
inline const std::wstring& detect() { return ::lang::text(::lang::TextId::MCADlg_detect); }
inline const std::wstring& tacho() { return ::lang::text(::lang::TextId::MCADlg_tacho); }
inline const std::wstring& from() { return ::lang::text(::lang::TextId::MCADlg_from); }
} // namespace MCADlg
namespace MCA {
inline const std::wstring& Rotor() { return ::lang::text(::lang::TextId::MCA_Rotor); }
inline const std::wstring& Stator() { return ::lang::text(::lang::TextId::MCA_Stator); }
inline const std::wstring& Eccentricity() { return ::lang::text(::lang::TextId::MCA_Eccentricity); }
inline const std::wstring& Ecc() { return ::lang::text(::lang::TextId::MCA_Ecc); }
inline const std::wstring& PowerQuality() { return ::lang::text(::lang::TextId::MCA_PowerQuality); }
inline const std::wstring& MotorOk() { return ::lang::text(::lang::TextId::MCA_MotorOk); }
inline const std::wstring& RotorWarning() { return ::lang::text(::lang::TextId::MCA_RotorWarning); }
inline const std::wstring& RotorDanger() { return ::lang::text(::lang::TextId::MCA_RotorDanger); }
inline const std::wstring& StatorWarning() { return ::lang::text(::lang::TextId::MCA_StatorWarning); }
inline const std::wstring& StatorDanger() { return ::lang::text(::lang::TextId::MCA_StatorDanger); }
inline const std::wstring& EccentricityWarning() { return ::lang::text(::lang::TextId::MCA_EccentricityWarning); }
inline const std::wstring& EccentricityDanger() { return ::lang::text(::lang::TextId::MCA_EccentricityDanger); }
inline const std::wstring& PowerQualityWarning() { return ::lang::text(::lang::TextId::MCA_PowerQualityWarning); }
inline const std::wstring& PowerQualityDanger() { return ::lang::text(::lang::TextId::MCA_PowerQualityDanger); }
} // namespace MCA
namespace UnguoDlg {
inline const std::wstring& Channel() { return ::lang::text(::lang::TextId::UnguoDlg_Channel); }
} // namespace UnguoDlg
namespace Unguo {
inline const std::wstring& Settings() { return ::lang::text(::lang::TextId::Unguo_Settings); }
inline const std::wstring& Grease() { return ::lang::text(::lang::TextId::Unguo_Grease); }
inline const std::wstring& Greased() { return ::lang::text(::lang::TextId::Unguo_Greased); }
inline const std::wstring& Of() { return ::lang::text(::lang::TextId::Unguo_Of); }
} // namespace Unguo
namespace BumpTest {
inline const std::wstring& BumpTestSettings() { return ::lang::text(::lang::TextId::BumpTest_BumpTestSettings); }
inline const std::wstring& NewTest() { return ::lang::text(::lang::TextId::BumpTest_NewTest); }
inline const std::wstring& PressStartForMeasuring() { return ::lang::text(::lang::TextId::BumpTest_PressStartForMeasuring); }
inline const std::wstring& PressStartForMeasurementRepeating() { return ::lang::text(::lang::TextId::BumpTest_PressStartForMeasurementRepeating); }
inline const std::wstring& MakeHits() { return ::lang::text(::lang::TextId::BumpTest_MakeHits); }
inline const std::wstring& Mesg3() { return ::lang::text(::lang::TextId::BumpTest_Mesg3); }
} // namespace BumpTest
namespace BumpTestDlg {
inline const std::wstring& Channel() { return ::lang::text(::lang::TextId::BumpTestDlg_Channel); }
inline const std::wstring& Hits() { return ::lang::text(::lang::TextId::BumpTestDlg_Hits); }
inline const std::wstring& PretrigPercent() { return ::lang::text(::lang::TextId::BumpTestDlg_PretrigPercent); }
inline const std::wstring& AmplTrigLevelPewrcent() { return ::lang::text(::lang::TextId::BumpTestDlg_AmplTrigLevelPewrcent); }
} // namespace BumpTestDlg
namespace CalibDlg {
inline const std::wstring& Channel() { return ::lang::text(::lang::TextId::CalibDlg_Channel); }
inline const std::wstring& Fs() { return ::lang::text(::lang::TextId::CalibDlg_Fs); }
inline const std::wstring& NumberOfMeasurements() { return ::lang::text(::lang::TextId::CalibDlg_NumberOfMeasurements); }
inline const std::wstring& PeriodsDisplayed() { return ::lang::text(::lang::TextId::CalibDlg_PeriodsDisplayed); }
inline const std::wstring& ExportToCsv() { return ::lang::text(::lang::TextId::CalibDlg_ExportToCsv); }
inline const std::wstring& CsvPath() { return ::lang::text(::lang::TextId::CalibDlg_CsvPath); }
inline const std::wstring& Trigger() { return ::lang::text(::lang::TextId::CalibDlg_Trigger); }
inline const std::wstring& TriggerAuto() { return ::lang::text(::lang::TextId::CalibDlg_TriggerAuto); }
inline const std::wstring& TriggerUser() { return ::lang::text(::lang::TextId::CalibDlg_TriggerUser); }
inline const std::wstring& TriggerValue() { return ::lang::text(::lang::TextId::CalibDlg_TriggerValue); }
inline const std::wstring& WaitForSettling() { return ::lang::text(::lang::TextId::CalibDlg_WaitForSettling); }
inline const std::wstring& Tolerance() { return ::lang::text(::lang::TextId::CalibDlg_Tolerance); }
inline const std::wstring& SettlingNS() { return ::lang::text(::lang::TextId::CalibDlg_SettlingNS); }
inline const std::wstring& MeasNS() { return ::lang::text(::lang::TextId::CalibDlg_MeasNS); }
inline const std::wstring& UseDcCanceler() { return ::lang::text(::lang::TextId::CalibDlg_UseDcCanceler); }
inline const std::wstring& UseFIR() { return ::lang::text(::lang::TextId::CalibDlg_UseFIR); }
inline const std::wstring& DeleteOldDataQuestion() { return ::lang::text(::lang::TextId::CalibDlg_DeleteOldDataQuestion); }
inline const std::wstring& DataCouldNotBeDeleted() { return ::lang::text(::lang::TextId::CalibDlg_DataCouldNotBeDeleted); }
inline const std::wstring& Highpass() { return ::lang::text(::lang::TextId::CalibDlg_Highpass); }
inline const std::wstring& Lowpass() { return ::lang::text(::lang::TextId::CalibDlg_Lowpass); }
inline const std::wstring& Integrations() { return ::lang::text(::lang::TextId::CalibDlg_Integrations); }
inline const std::wstring& Envelope() { return ::lang::text(::lang::TextId::CalibDlg_Envelope); }
} // namespace CalibDlg
namespace Calib {
inline const std::wstring& Settings() { return ::lang::text(::lang::TextId::Calib_Settings); }
inline const std::wstring& ExportToCsv() { return ::lang::text(::lang::TextId::Calib_ExportToCsv); }
inline const std::wstring& CannotOpenCsvFile() { return ::lang::text(::lang::TextId::Calib_CannotOpenCsvFile); }
inline const std::wstring& InitializingTrig() { return ::lang::text(::lang::TextId::Calib_InitializingTrig); }
inline const std::wstring& SettlingSignal() { return ::lang::text(::lang::TextId::Calib_SettlingSignal); }
inline const std::wstring& Connect() { return ::lang::text(::lang::TextId::Calib_Connect); }
inline const std::wstring& Connected() { return ::lang::text(::lang::TextId::Calib_Connected); }
inline const std::wstring& ConnectionError() { return ::lang::text(::lang::TextId::Calib_ConnectionError); }
inline const std::wstring& CorruptedCommand() { return ::lang::text(::lang::TextId::Calib_CorruptedCommand); }
inline const std::wstring& UnknownCommand() { return ::lang::text(::lang::TextId::Calib_UnknownCommand); }
inline const std::wstring& UnknownCommandFormat() { return ::lang::text(::lang::TextId::Calib_UnknownCommandFormat); }
} // namespace Calib
namespace Subtypes {
inline const std::wstring& SelectRequiredMeasurement() { return ::lang::text(::lang::TextId::Subtypes_SelectRequiredMeasurement); }
inline const std::wstring& GENERAL() { return ::lang::text(::lang::TextId::Subtypes_GENERAL); }
inline const std::wstring& SPEED() { return ::lang::text(::lang::TextId::Subtypes_SPEED); }
inline const std::wstring& ISO_RMS() { return ::lang::text(::lang::TextId::Subtypes_ISO_RMS); }
inline const std::wstring& BEARING_RMS() { return ::lang::text(::lang::TextId::Subtypes_BEARING_RMS); }
inline const std::wstring& LBEARING_RMS() { return ::lang::text(::lang::TextId::Subtypes_LBEARING_RMS); }
inline const std::wstring& OVERALL_RMS() { return ::lang::text(::lang::TextId::Subtypes_OVERALL_RMS); }
inline const std::wstring& ISO_0P() { return ::lang::text(::lang::TextId::Subtypes_ISO_0P); }
inline const std::wstring& BEARING_0P() { return ::lang::text(::lang::TextId::Subtypes_BEARING_0P); }
inline const std::wstring& LBEARING_0P() { return ::lang::text(::lang::TextId::Subtypes_LBEARING_0P); }
inline const std::wstring& OVERALL_0P() { return ::lang::text(::lang::TextId::Subtypes_OVERALL_0P); }
inline const std::wstring& ISO_TIME() { return ::lang::text(::lang::TextId::Subtypes_ISO_TIME); }
inline const std::wstring& BEARING_TIME() { return ::lang::text(::lang::TextId::Subtypes_BEARING_TIME); }
inline const std::wstring& LBEARING_TIME() { return ::lang::text(::lang::TextId::Subtypes_LBEARING_TIME); }
inline const std::wstring& OVERALL_TIME() { return ::lang::text(::lang::TextId::Subtypes_OVERALL_TIME); }
inline const std::wstring& ISO_SPEC() { return ::lang::text(::lang::TextId::Subtypes_ISO_SPEC); }
inline const std::wstring& OVERALL_SPEC() { return ::lang::text(::lang::TextId::Subtypes_OVERALL_SPEC); }
} // namespace Subtypes
namespace DateFormat {
inline const std::wstring& YearShortcut() { return ::lang::text(::lang::TextId::DateFormat_YearShortcut); }
inline const std::wstring& MonthShortcut() { return ::lang::text(::lang::TextId::DateFormat_MonthShortcut); }
inline const std::wstring& DayShortcut() { return ::lang::text(::lang::TextId::DateFormat_DayShortcut); }
} // namespace DateFormat
namespace DateTimeDlg {
inline const std::wstring& Year() { return ::lang::text(::lang::TextId::DateTimeDlg_Year); }
inline const std::wstring& Month() { return ::lang::text(::lang::TextId::DateTimeDlg_Month); }
inline const std::wstring& Day() { return ::lang::text(::lang::TextId::DateTimeDlg_Day); }
inline const std::wstring& Hour() { return ::lang::text(::lang::TextId::DateTimeDlg_Hour); }
inline const std::wstring& Minute() { return ::lang::text(::lang::TextId::DateTimeDlg_Minute); }
inline const std::wstring& Second() { return ::lang::text(::lang::TextId::DateTimeDlg_Second); }
} // namespace DateTimeDlg
namespace AboutDlg {
inline const std::wstring& UptimeHours() { return ::lang::text(::lang::TextId::AboutDlg_UptimeHours); }
inline const std::wstring& Capacity() { return ::lang::text(::lang::TextId::AboutDlg_Capacity); }
inline const std::wstring& UsedSpace() { return ::lang::text(::lang::TextId::AboutDlg_UsedSpace); }
inline const std::wstring& FreeSpace() { return ::lang::text(::lang::TextId::AboutDlg_FreeSpace); }
inline const std::wstring& FlashCapacity() { return ::lang::text(::lang::TextId::AboutDlg_FlashCapacity); }
inline const std::wstring& FlashUsedSpace() { return ::lang::text(::lang::TextId::AboutDlg_FlashUsedSpace); }
inline const std::wstring& FlashFreeSpace() { return ::lang::text(::lang::TextId::AboutDlg_FlashFreeSpace); }
inline const std::wstring& Built() { return ::lang::text(::lang::TextId::AboutDlg_Built); }
inline const std::wstring& Version() { return ::lang::text(::lang::TextId::AboutDlg_Version); }
inline const std::wstring& Install() { return ::lang::text(::lang::TextId::AboutDlg_Install); }
inline const std::wstring& CalibrationDate() { return ::lang::text(::lang::TextId::AboutDlg_CalibrationDate); }
inline const std::wstring& CalibrationExp() { return ::lang::text(::lang::TextId::AboutDlg_CalibrationExp); }
inline const std::wstring& Battery() { return ::lang::text(::lang::TextId::AboutDlg_Battery); }
inline const std::wstring& CPU() { return ::lang::text(::lang::TextId::AboutDlg_CPU); }
inline const std::wstring& Computer() { return ::lang::text(::lang::TextId::AboutDlg_Computer); }
inline const std::wstring& HwVersion() { return ::lang::text(::lang::TextId::AboutDlg_HwVersion); }
inline const std::wstring& Charger() { return ::lang::text(::lang::TextId::AboutDlg_Charger); }
inline const std::wstring& charging() { return ::lang::text(::lang::TextId::AboutDlg_charging); }
} // namespace AboutDlg
namespace InterfaceError {
inline const std::wstring& NoError() { return ::lang::text(::lang::TextId::InterfaceError_NoError); }
inline const std::wstring& SystError() { return ::lang::text(::lang::TextId::InterfaceError_SystError); }
inline const std::wstring& Eof() { return ::lang::text(::lang::TextId::InterfaceError_Eof); }
inline const std::wstring& BadVersion() { return ::lang::text(::lang::TextId::InterfaceError_BadVersion); }
inline const std::wstring& BadVersionConvertable() { return ::lang::text(::lang::TextId::InterfaceError_BadVersionConvertable); }
inline const std::wstring& BadArg() { return ::lang::text(::lang::TextId::InterfaceError_BadArg); }
inline const std::wstring& UnknownLevel() { return ::lang::text(::lang::TextId::InterfaceError_UnknownLevel); }
inline const std::wstring& UnknownDatacell() { return ::lang::text(::lang::TextId::InterfaceError_UnknownDatacell); }
inline const std::wstring& UnknownSpecWindow() { return ::lang::text(::lang::TextId::InterfaceError_UnknownSpecWindow); }
inline const std::wstring& ItemExists() { return ::lang::text(::lang::TextId::InterfaceError_ItemExists); }
inline const std::wstring& InvalidItem() { return ::lang::text(::lang::TextId::InterfaceError_InvalidItem); }
inline const std::wstring& InvalidPath() { return ::lang::text(::lang::TextId::InterfaceError_InvalidPath); }
inline const std::wstring& InvalidName() { return ::lang::text(::lang::TextId::InterfaceError_InvalidName); }
inline const std::wstring& Unknown() { return ::lang::text(::lang::TextId::InterfaceError_Unknown); }
inline const std::wstring& DirNotCreated() { return ::lang::text(::lang::TextId::InterfaceError_DirNotCreated); }
inline const std::wstring& DirNotDeleted() { return ::lang::text(::lang::TextId::InterfaceError_DirNotDeleted); }
inline const std::wstring& ParrentNotFound() { return ::lang::text(::lang::TextId::InterfaceError_ParrentNotFound); }
inline const std::wstring& ParrentBadLevel() { return ::lang::text(::lang::TextId::InterfaceError_ParrentBadLevel); }
inline const std::wstring& FileNotSpecified() { return ::lang::text(::lang::TextId::InterfaceError_FileNotSpecified); }
inline const std::wstring& ValidityError() { return ::lang::text(::lang::TextId::InterfaceError_ValidityError); }
inline const std::wstring& StructSizeError() { return ::lang::text(::lang::TextId::InterfaceError_StructSizeError); }
inline const std::wstring& EmptyProject() { return ::lang::text(::lang::TextId::InterfaceError_EmptyProject); }
inline const std::wstring& Conversion() { return ::lang::text(::lang::TextId::InterfaceError_Conversion); }
inline const std::wstring& NoSpace() { return ::lang::text(::lang::TextId::InterfaceError_NoSpace); }
inline const std::wstring& Write() { return ::lang::text(::lang::TextId::InterfaceError_Write); }
inline const std::wstring& Read() { return ::lang::text(::lang::TextId::InterfaceError_Read); }
inline const std::wstring& FileDescriptor() { return ::lang::text(::lang::TextId::InterfaceError_FileDescriptor); }
inline const std::wstring& CompatibilityError() { return ::lang::text(::lang::TextId::InterfaceError_CompatibilityError); }
inline const std::wstring& InvalidArgument() { return ::lang::text(::lang::TextId::InterfaceError_InvalidArgument); }
inline const std::wstring& NoData() { return ::lang::text(::lang::TextId::InterfaceError_NoData); }
inline const std::wstring& CorruptedData() { return ::lang::text(::lang::TextId::InterfaceError_CorruptedData); }
inline const std::wstring& ItemNotFound() { return ::lang::text(::lang::TextId::InterfaceError_ItemNotFound); }
inline const std::wstring& ItemBadLevel() { return ::lang::text(::lang::TextId::InterfaceError_ItemBadLevel); }
inline const std::wstring& ProjectLocked() { return ::lang::text(::lang::TextId::InterfaceError_ProjectLocked); }
} // namespace InterfaceError
namespace BufferError {
inline const std::wstring& E1() { return ::lang::text(::lang::TextId::BufferError_E1); }
inline const std::wstring& E2() { return ::lang::text(::lang::TextId::BufferError_E2); }
inline const std::wstring& E3() { return ::lang::text(::lang::TextId::BufferError_E3); }
inline const std::wstring& E4() { return ::lang::text(::lang::TextId::BufferError_E4); }
inline const std::wstring& E5() { return ::lang::text(::lang::TextId::BufferError_E5); }
inline const std::wstring& E6() { return ::lang::text(::lang::TextId::BufferError_E6); }
inline const std::wstring& E7() { return ::lang::text(::lang::TextId::BufferError_E7); }
inline const std::wstring& E8() { return ::lang::text(::lang::TextId::BufferError_E8); }
inline const std::wstring& E9() { return ::lang::text(::lang::TextId::BufferError_E9); }
inline const std::wstring& E10() { return ::lang::text(::lang::TextId::BufferError_E10); }
inline const std::wstring& E11() { return ::lang::text(::lang::TextId::BufferError_E11); }
inline const std::wstring& E12() { return ::lang::text(::lang::TextId::BufferError_E12); }
inline const std::wstring& Eunknown() { return ::lang::text(::lang::TextId::BufferError_Eunknown); }
} // namespace BufferError
namespace IsoSettingsDlg {
inline const std::wstring& IsoMachineGroup() { return ::lang::text(::lang::TextId::IsoSettingsDlg_IsoMachineGroup); }
inline const std::wstring& IsoMachineFoundation() { return ::lang::text(::lang::TextId::IsoSettingsDlg_IsoMachineFoundation); }
inline const std::wstring& Group() { return ::lang::text(::lang::TextId::IsoSettingsDlg_Group); }
inline const std::wstring& GroupUndef() { return ::lang::text(::lang::TextId::IsoSettingsDlg_GroupUndef); }
inline const std::wstring& NotUsed() { return ::lang::text(::lang::TextId::IsoSettingsDlg_NotUsed); }
inline const std::wstring& Foundation() { return ::lang::text(::lang::TextId::IsoSettingsDlg_Foundation); }
inline const std::wstring& FoundationRigid() { return ::lang::text(::lang::TextId::IsoSettingsDlg_FoundationRigid); }
inline const std::wstring& FoundationFlexible() { return ::lang::text(::lang::TextId::IsoSettingsDlg_FoundationFlexible); }
inline const std::wstring& Group1() { return ::lang::text(::lang::TextId::IsoSettingsDlg_Group1); }
inline const std::wstring& Group2() { return ::lang::text(::lang::TextId::IsoSettingsDlg_Group2); }
inline const std::wstring& Group3() { return ::lang::text(::lang::TextId::IsoSettingsDlg_Group3); }
inline const std::wstring& Group4() { return ::lang::text(::lang::TextId::IsoSettingsDlg_Group4); }
} // namespace IsoSettingsDlg
namespace NotesDlg {
inline const std::wstring& Select() { return ::lang::text(::lang::TextId::NotesDlg_Select); }
inline const std::wstring& NewLine() { return ::lang::text(::lang::TextId::NotesDlg_NewLine); }
inline const std::wstring& Add() { return ::lang::text(::lang::TextId::NotesDlg_Add); }
inline const std::wstring& Edit() { return ::lang::text(::lang::TextId::NotesDlg_Edit); }
inline const std::wstring& EditText() { return ::lang::text(::lang::TextId::NotesDlg_EditText); }
inline const std::wstring& NotesList() { return ::lang::text(::lang::TextId::NotesDlg_NotesList); }
inline const std::wstring& Delete() { return ::lang::text(::lang::TextId::NotesDlg_Delete); }
inline const std::wstring& EditNote() { return ::lang::text(::lang::TextId::NotesDlg_EditNote); }
inline const std::wstring& UserFactory() { return ::lang::text(::lang::TextId::NotesDlg_UserFactory); }
inline const std::wstring& FactoryNotesList() { return ::lang::text(::lang::TextId::NotesDlg_FactoryNotesList); }
inline const std::wstring& UserNotesList() { return ::lang::text(::lang::TextId::NotesDlg_UserNotesList); }
} // namespace NotesDlg
namespace PredefNotes {
inline const std::wstring& N0() { return ::lang::text(::lang::TextId::PredefNotes_N0); }
inline const std::wstring& N1() { return ::lang::text(::lang::TextId::PredefNotes_N1); }
inline const std::wstring& N2() { return ::lang::text(::lang::TextId::PredefNotes_N2); }
inline const std::wstring& N3() { return ::lang::text(::lang::TextId::PredefNotes_N3); }
inline const std::wstring& N4() { return ::lang::text(::lang::TextId::PredefNotes_N4); }
inline const std::wstring& N5() { return ::lang::text(::lang::TextId::PredefNotes_N5); }
inline const std::wstring& N6() { return ::lang::text(::lang::TextId::PredefNotes_N6); }
inline const std::wstring& N7() { return ::lang::text(::lang::TextId::PredefNotes_N7); }
inline const std::wstring& N8() { return ::lang::text(::lang::TextId::PredefNotes_N8); }
inline const std::wstring& N9() { return ::lang::text(::lang::TextId::PredefNotes_N9); }
inline const std::wstring& N10() { return ::lang::text(::lang::TextId::PredefNotes_N10); }
inline const std::wstring& N11() { return ::lang::text(::lang::TextId::PredefNotes_N11); }
inline const std::wstring& N12() { return ::lang::text(::lang::TextId::PredefNotes_N12); }
inline const std::wstring& N13() { return ::lang::text(::lang::TextId::PredefNotes_N13); }
inline const std::wstring& N14() { return ::lang::text(::lang::TextId::PredefNotes_N14); }
inline const std::wstring& N15() { return ::lang::text(::lang::TextId::PredefNotes_N15); }
inline const std::wstring& N16() { return ::lang::text(::lang::TextId::PredefNotes_N16); }
inline const std::wstring& N17() { return ::lang::text(::lang::TextId::PredefNotes_N17); }
inline const std::wstring& N18() { return ::lang::text(::lang::TextId::PredefNotes_N18); }
inline const std::wstring& N19() { return ::lang::text(::lang::TextId::PredefNotes_N19); }
inline const std::wstring& N20() { return ::lang::text(::lang::TextId::PredefNotes_N20); }
inline const std::wstring& N21() { return ::lang::text(::lang::TextId::PredefNotes_N21); }
inline const std::wstring& N22() { return ::lang::text(::lang::TextId::PredefNotes_N22); }
inline const std::wstring& N23() { return ::lang::text(::lang::TextId::PredefNotes_N23); }
inline const std::wstring& N24() { return ::lang::text(::lang::TextId::PredefNotes_N24); }
inline const std::wstring& N25() { return ::lang::text(::lang::TextId::PredefNotes_N25); }
} // namespace PredefNotes
namespace Stethoscope {
inline const std::wstring& PeakLevel() { return ::lang::text(::lang::TextId::Stethoscope_PeakLevel); }
inline const std::wstring& Buffering() { return ::lang::text(::lang::TextId::Stethoscope_Buffering); }
inline const std::wstring& Volume() { return ::lang::text(::lang::TextId::Stethoscope_Volume); }
inline const std::wstring& PlaybackSettings() { return ::lang::text(::lang::TextId::Stethoscope_PlaybackSettings); }
inline const std::wstring& Mute() { return ::lang::text(::lang::TextId::Stethoscope_Mute); }
inline const std::wstring& Unmute() { return ::lang::text(::lang::TextId::Stethoscope_Unmute); }
inline const std::wstring& Left() { return ::lang::text(::lang::TextId::Stethoscope_Left); }
inline const std::wstring& Right() { return ::lang::text(::lang::TextId::Stethoscope_Right); }
} // namespace Stethoscope
namespace StethoscopeDialog {
inline const std::wstring& PlaybackSpeed() { return ::lang::text(::lang::TextId::StethoscopeDialog_PlaybackSpeed); }
inline const std::wstring& Stereo() { return ::lang::text(::lang::TextId::StethoscopeDialog_Stereo); }
} // namespace StethoscopeDialog
namespace BearingSettingsDlg {
inline const std::wstring& Bearing() { return ::lang::text(::lang::TextId::BearingSettingsDlg_Bearing); }
inline const std::wstring& BearingDesignation() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BearingDesignation); }
inline const std::wstring& Reading() { return ::lang::text(::lang::TextId::BearingSettingsDlg_Reading); }
inline const std::wstring& Import() { return ::lang::text(::lang::TextId::BearingSettingsDlg_Import); }
inline const std::wstring& Error() { return ::lang::text(::lang::TextId::BearingSettingsDlg_Error); }
inline const std::wstring& BearingFaults() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BearingFaults); }
inline const std::wstring& BearingTypeDatabase() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BearingTypeDatabase); }
inline const std::wstring& BearingRotationRace() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BearingRotationRace); }
inline const std::wstring& RotationRaceIn() { return ::lang::text(::lang::TextId::BearingSettingsDlg_RotationRaceIn); }
inline const std::wstring& RotationRaceOut() { return ::lang::text(::lang::TextId::BearingSettingsDlg_RotationRaceOut); }
inline const std::wstring& NB() { return ::lang::text(::lang::TextId::BearingSettingsDlg_NB); }
inline const std::wstring& BD() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BD); }
inline const std::wstring& PD() { return ::lang::text(::lang::TextId::BearingSettingsDlg_PD); }
inline const std::wstring& FI() { return ::lang::text(::lang::TextId::BearingSettingsDlg_FI); }
inline const std::wstring& FTF() { return ::lang::text(::lang::TextId::BearingSettingsDlg_FTF); }
inline const std::wstring& BSF() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BSF); }
inline const std::wstring& BSF2() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BSF2); }
inline const std::wstring& BPFO() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BPFO); }
inline const std::wstring& BPFI() { return ::lang::text(::lang::TextId::BearingSettingsDlg_BPFI); }
} // namespace BearingSettingsDlg
namespace BearingDatabaseError {
inline const std::wstring& E1() { return ::lang::text(::lang::TextId::BearingDatabaseError_E1); }
inline const std::wstring& E2() { return ::lang::text(::lang::TextId::BearingDatabaseError_E2); }
inline const std::wstring& E3() { return ::lang::text(::lang::TextId::BearingDatabaseError_E3); }
inline const std::wstring& E4() { return ::lang::text(::lang::TextId::BearingDatabaseError_E4); }
inline const std::wstring& E5() { return ::lang::text(::lang::TextId::BearingDatabaseError_E5); }
inline const std::wstring& E6() { return ::lang::text(::lang::TextId::BearingDatabaseError_E6); }
inline const std::wstring& E7() { return ::lang::text(::lang::TextId::BearingDatabaseError_E7); }
inline const std::wstring& E8() { return ::lang::text(::lang::TextId::BearingDatabaseError_E8); }
inline const std::wstring& E9() { return ::lang::text(::lang::TextId::BearingDatabaseError_E9); }
} // namespace BearingDatabaseError
namespace AnalyzerExport {
inline const std::wstring& CannotOpen() { return ::lang::text(::lang::TextId::AnalyzerExport_CannotOpen); }
inline const std::wstring& CannotExport() { return ::lang::text(::lang::TextId::AnalyzerExport_CannotExport); }
inline const std::wstring& ProjectIsStructured() { return ::lang::text(::lang::TextId::AnalyzerExport_ProjectIsStructured); }
inline const std::wstring& CannotSave() { return ::lang::text(::lang::TextId::AnalyzerExport_CannotSave); }
} // namespace AnalyzerExport
namespace OWX {
inline const std::wstring& ButtonView() { return ::lang::text(::lang::TextId::OWX_ButtonView); }
inline const std::wstring& ButtonFit() { return ::lang::text(::lang::TextId::OWX_ButtonFit); }
inline const std::wstring& ButtonSave() { return ::lang::text(::lang::TextId::OWX_ButtonSave); }
inline const std::wstring& ButtonSave180() { return ::lang::text(::lang::TextId::OWX_ButtonSave180); }
inline const std::wstring& Button180On() { return ::lang::text(::lang::TextId::OWX_Button180On); }
inline const std::wstring& Button180Off() { return ::lang::text(::lang::TextId::OWX_Button180Off); }
inline const std::wstring& ButtonStartAnimation() { return ::lang::text(::lang::TextId::OWX_ButtonStartAnimation); }
inline const std::wstring& ButtonStopAnimation() { return ::lang::text(::lang::TextId::OWX_ButtonStopAnimation); }
inline const std::wstring& ButtonEnterDirection() { return ::lang::text(::lang::TextId::OWX_ButtonEnterDirection); }
inline const std::wstring& ButtonBlinkOn() { return ::lang::text(::lang::TextId::OWX_ButtonBlinkOn); }
inline const std::wstring& ButtonBlinkOff() { return ::lang::text(::lang::TextId::OWX_ButtonBlinkOff); }
inline const std::wstring& ButtonHideOn() { return ::lang::text(::lang::TextId::OWX_ButtonHideOn); }
inline const std::wstring& ButtonHideOff() { return ::lang::text(::lang::TextId::OWX_ButtonHideOff); }
inline const std::wstring& DirectionNumber() { return ::lang::text(::lang::TextId::OWX_DirectionNumber); }
inline const std::wstring& Direction() { return ::lang::text(::lang::TextId::OWX_Direction); }
inline const std::wstring& Point() { return ::lang::text(::lang::TextId::OWX_Point); }
inline const std::wstring& Zoom() { return ::lang::text(::lang::TextId::OWX_Zoom); }
inline const std::wstring& Move() { return ::lang::text(::lang::TextId::OWX_Move); }
inline const std::wstring& Rotate() { return ::lang::text(::lang::TextId::OWX_Rotate); }
inline const std::wstring& OWXSettings() { return ::lang::text(::lang::TextId::OWX_OWXSettings); }
inline const std::wstring& Reference() { return ::lang::text(::lang::TextId::OWX_Reference); }
inline const std::wstring& Freq() { return ::lang::text(::lang::TextId::OWX_Freq); }
inline const std::wstring& VibrationScale() { return ::lang::text(::lang::TextId::OWX_VibrationScale); }
inline const std::wstring& PlaybackSpeed() { return ::lang::text(::lang::TextId::OWX_PlaybackSpeed); }
inline const std::wstring& Scale() { return ::lang::text(::lang::TextId::OWX_Scale); }
inline const std::wstring& Speed() { return ::lang::text(::lang::TextId::OWX_Speed); }
inline const std::wstring& ParamChanged() { return ::lang::text(::lang::TextId::OWX_ParamChanged); }
inline const std::wstring& RefDirNtf() { return ::lang::text(::lang::TextId::OWX_RefDirNtf); }
inline const std::wstring& DirsHidden() { return ::lang::text(::lang::TextId::OWX_DirsHidden); }
inline const std::wstring& DirsBlinking() { return ::lang::text(::lang::TextId::OWX_DirsBlinking); }
inline const std::wstring& PhaseShift180() { return ::lang::text(::lang::TextId::OWX_PhaseShift180); }
inline const std::wstring& ProjectExists() { return ::lang::text(::lang::TextId::OWX_ProjectExists); }
inline const std::wstring& RewriteGeometryQuestion() { return ::lang::text(::lang::TextId::OWX_RewriteGeometryQuestion); }
} // namespace OWX
namespace SpeedDetection {
inline const std::wstring& SpeedDetection() { return ::lang::text(::lang::TextId::SpeedDetection_SpeedDetection); }
inline const std::wstring& LineFreqDetection() { return ::lang::text(::lang::TextId::SpeedDetection_LineFreqDetection); }
inline const std::wstring& LineFreqAndSpeedDetection() { return ::lang::text(::lang::TextId::SpeedDetection_LineFreqAndSpeedDetection); }
inline const std::wstring& EnterLineFreq() { return ::lang::text(::lang::TextId::SpeedDetection_EnterLineFreq); }
inline const std::wstring& EnterSpeedWarning() { return ::lang::text(::lang::TextId::SpeedDetection_EnterSpeedWarning); }
inline const std::wstring& SpeedEntryRequired() { return ::lang::text(::lang::TextId::SpeedDetection_SpeedEntryRequired); }
inline const std::wstring& LineFreqEntryRequired() { return ::lang::text(::lang::TextId::SpeedDetection_LineFreqEntryRequired); }
inline const std::wstring& SpeedCouldNotBeDetected() { return ::lang::text(::lang::TextId::SpeedDetection_SpeedCouldNotBeDetected); }
inline const std::wstring& SpeedCouldNotBeMeasured() { return ::lang::text(::lang::TextId::SpeedDetection_SpeedCouldNotBeMeasured); }
inline const std::wstring& LineFreqCouldNotBeDetected() { return ::lang::text(::lang::TextId::SpeedDetection_LineFreqCouldNotBeDetected); }
inline const std::wstring& SpeedAndLineFreqCouldNotBeDetected() { return ::lang::text(::lang::TextId::SpeedDetection_SpeedAndLineFreqCouldNotBeDetected); }
inline const std::wstring& ImproperSensor() { return ::lang::text(::lang::TextId::SpeedDetection_ImproperSensor); }
inline const std::wstring& VibrationNotFound() { return ::lang::text(::lang::TextId::SpeedDetection_VibrationNotFound); }
} // namespace SpeedDetection
namespace Ultrasound {
inline const std::wstring& UltrasoundSettings() { return ::lang::text(::lang::TextId::Ultrasound_UltrasoundSettings); }
inline const std::wstring& ScaleMin() { return ::lang::text(::lang::TextId::Ultrasound_ScaleMin); }
inline const std::wstring& ScaleMax() { return ::lang::text(::lang::TextId::Ultrasound_ScaleMax); }
inline const std::wstring& Level() { return ::lang::text(::lang::TextId::Ultrasound_Level); }
inline const std::wstring& ShockFactor() { return ::lang::text(::lang::TextId::Ultrasound_ShockFactor); }
inline const std::wstring& Warning() { return ::lang::text(::lang::TextId::Ultrasound_Warning); }
inline const std::wstring& AutoScaleBtn() { return ::lang::text(::lang::TextId::Ultrasound_AutoScaleBtn); }
} // namespace Ultrasound
namespace Camera {
inline const std::wstring& Capture() { return ::lang::text(::lang::TextId::Camera_Capture); }
inline const std::wstring& CameraNotConnected() { return ::lang::text(::lang::TextId::Camera_CameraNotConnected); }
inline const std::wstring& ErrorWhileConnecting() { return ::lang::text(::lang::TextId::Camera_ErrorWhileConnecting); }
inline const std::wstring& ErrorWhileInitializing() { return ::lang::text(::lang::TextId::Camera_ErrorWhileInitializing); }
inline const std::wstring& ErrorWhileProcessing() { return ::lang::text(::lang::TextId::Camera_ErrorWhileProcessing); }
inline const std::wstring& ErrorWhileStartingPreview() { return ::lang::text(::lang::TextId::Camera_ErrorWhileStartingPreview); }
inline const std::wstring& ErrorWhileStoppingPreview() { return ::lang::text(::lang::TextId::Camera_ErrorWhileStoppingPreview); }
inline const std::wstring& ErrorWhileStartingRecord() { return ::lang::text(::lang::TextId::Camera_ErrorWhileStartingRecord); }
inline const std::wstring& ErrorWhileStoppingRecord() { return ::lang::text(::lang::TextId::Camera_ErrorWhileStoppingRecord); }
inline const std::wstring& ErrorWhileTakingPhoto() { return ::lang::text(::lang::TextId::Camera_ErrorWhileTakingPhoto); }
} // namespace Camera
namespace IRCamera {
inline const std::wstring& Min() { return ::lang::text(::lang::TextId::IRCamera_Min); }
inline const std::wstring& Max() { return ::lang::text(::lang::TextId::IRCamera_Max); }
inline const std::wstring& Cursor() { return ::lang::text(::lang::TextId::IRCamera_Cursor); }
inline const std::wstring& Emissivity() { return ::lang::text(::lang::TextId::IRCamera_Emissivity); }
inline const std::wstring& ColorSpectrum() { return ::lang::text(::lang::TextId::IRCamera_ColorSpectrum); }
inline const std::wstring& ColorSpectrumColored() { return ::lang::text(::lang::TextId::IRCamera_ColorSpectrumColored); }
inline const std::wstring& ColorSpectrumBaW() { return ::lang::text(::lang::TextId::IRCamera_ColorSpectrumBaW); }
inline const std::wstring& Loading() { return ::lang::text(::lang::TextId::IRCamera_Loading); }
inline const std::wstring& Run() { return ::lang::text(::lang::TextId::IRCamera_Run); }
inline const std::wstring& Pause() { return ::lang::text(::lang::TextId::IRCamera_Pause); }
inline const std::wstring& ExportRAW() { return ::lang::text(::lang::TextId::IRCamera_ExportRAW); }
inline const std::wstring& IRCameraNotConnected() { return ::lang::text(::lang::TextId::IRCamera_IRCameraNotConnected); }
inline const std::wstring& ErrorWhileOpening() { return ::lang::text(::lang::TextId::IRCamera_ErrorWhileOpening); }
inline const std::wstring& ErrorWhileReadingData() { return ::lang::text(::lang::TextId::IRCamera_ErrorWhileReadingData); }
inline const std::wstring& ErrorWhileReadingImage() { return ::lang::text(::lang::TextId::IRCamera_ErrorWhileReadingImage); }
inline const std::wstring& IRCameraNotInstalled() { return ::lang::text(::lang::TextId::IRCamera_IRCameraNotInstalled); }
inline const std::wstring& IRCameraCalibration() { return ::lang::text(::lang::TextId::IRCamera_IRCameraCalibration); }
inline const std::wstring& Calibrate() { return ::lang::text(::lang::TextId::IRCamera_Calibrate); }
inline const std::wstring& EnterTemperatureValue() { return ::lang::text(::lang::TextId::IRCamera_EnterTemperatureValue); }
inline const std::wstring& CalibrationProcedure() { return ::lang::text(::lang::TextId::IRCamera_CalibrationProcedure); }
inline const std::wstring& CalibrationInfo() { return ::lang::text(::lang::TextId::IRCamera_CalibrationInfo); }
inline const std::wstring& ResetCalibration() { return ::lang::text(::lang::TextId::IRCamera_ResetCalibration); }
inline const std::wstring& TemperatrureCalibration() { return ::lang::text(::lang::TextId::IRCamera_TemperatrureCalibration); }
inline const std::wstring& IRCorrection() { return ::lang::text(::lang::TextId::IRCamera_IRCorrection); }
inline const std::wstring& IRCorrectionInfo() { return ::lang::text(::lang::TextId::IRCamera_IRCorrectionInfo); }
inline const std::wstring& IRCorrectionWarmUpMessage() { return ::lang::text(::lang::TextId::IRCamera_IRCorrectionWarmUpMessage); }
inline const std::wstring& CalibrationDone() { return ::lang::text(::lang::TextId::IRCamera_CalibrationDone); }
inline const std::wstring& ResetCompleted() { return ::lang::text(::lang::TextId::IRCamera_ResetCompleted); }
} // namespace IRCamera
namespace Galery {
inline const std::wstring& Sort() { return ::lang::text(::lang::TextId::Galery_Sort); }
inline const std::wstring& byTimeFromNewest() { return ::lang::text(::lang::TextId::Galery_byTimeFromNewest); }
inline const std::wstring& byTimeFromOldest() { return ::lang::text(::lang::TextId::Galery_byTimeFromOldest); }
inline const std::wstring& byNameAZ() { return ::lang::text(::lang::TextId::Galery_byNameAZ); }
inline const std::wstring& byNameZA() { return ::lang::text(::lang::TextId::Galery_byNameZA); }
} // namespace Galery
namespace Calculator {
inline const std::wstring& CALCULATOR() { return ::lang::text(::lang::TextId::Calculator_CALCULATOR); }
inline const std::wstring& StandardCalculator() { return ::lang::text(::lang::TextId::Calculator_StandardCalculator); }
inline const std::wstring& ScientificCalculator() { return ::lang::text(::lang::TextId::Calculator_ScientificCalculator); }
inline const std::wstring& UnitsConverter() { return ::lang::text(::lang::TextId::Calculator_UnitsConverter); }
inline const std::wstring& From() { return ::lang::text(::lang::TextId::Calculator_From); }
inline const std::wstring& To() { return ::lang::text(::lang::TextId::Calculator_To); }
inline const std::wstring& VIBRATIONCALCULATOR() { return ::lang::text(::lang::TextId::Calculator_VIBRATIONCALCULATOR); }
inline const std::wstring& VibrationUnitsConverter() { return ::lang::text(::lang::TextId::Calculator_VibrationUnitsConverter); }
inline const std::wstring& BearingsCalculator() { return ::lang::text(::lang::TextId::Calculator_BearingsCalculator); }
inline const std::wstring& BeltFrequencyCalculator() { return ::lang::text(::lang::TextId::Calculator_BeltFrequencyCalculator); }
inline const std::wstring& GearboxCalculator() { return ::lang::text(::lang::TextId::Calculator_GearboxCalculator); }
} // namespace Calculator
namespace BearingsCalculator {
inline const std::wstring& Designation() { return ::lang::text(::lang::TextId::BearingsCalculator_Designation); }
inline const std::wstring& NmbBalls() { return ::lang::text(::lang::TextId::BearingsCalculator_NmbBalls); }
inline const std::wstring& BallDiam() { return ::lang::text(::lang::TextId::BearingsCalculator_BallDiam); }
inline const std::wstring& PitchDiam() { return ::lang::text(::lang::TextId::BearingsCalculator_PitchDiam); }
inline const std::wstring& ContactAngle() { return ::lang::text(::lang::TextId::BearingsCalculator_ContactAngle); }
} // namespace BearingsCalculator
namespace BeltFreqCalculator {
inline const std::wstring& DrivingSheaveSpeed() { return ::lang::text(::lang::TextId::BeltFreqCalculator_DrivingSheaveSpeed); }
inline const std::wstring& DrivenSheaveSpeed() { return ::lang::text(::lang::TextId::BeltFreqCalculator_DrivenSheaveSpeed); }
inline const std::wstring& DrivingSheaveDiameter() { return ::lang::text(::lang::TextId::BeltFreqCalculator_DrivingSheaveDiameter); }
inline const std::wstring& DrivenSheaveDiameter() { return ::lang::text(::lang::TextId::BeltFreqCalculator_DrivenSheaveDiameter); }
inline const std::wstring& BeltLength() { return ::lang::text(::lang::TextId::BeltFreqCalculator_BeltLength); }
inline const std::wstring& SheaveCentersDistance() { return ::lang::text(::lang::TextId::BeltFreqCalculator_SheaveCentersDistance); }
inline const std::wstring& BeltFreq() { return ::lang::text(::lang::TextId::BeltFreqCalculator_BeltFreq); }
} // namespace BeltFreqCalculator
namespace GearboxCalculator {
inline const std::wstring& NmbOfTeeth() { return ::lang::text(::lang::TextId::GearboxCalculator_NmbOfTeeth); }
inline const std::wstring& GearmeshFreq() { return ::lang::text(::lang::TextId::GearboxCalculator_GearmeshFreq); }
inline const std::wstring& OutputSpeed() { return ::lang::text(::lang::TextId::GearboxCalculator_OutputSpeed); }
inline const std::wstring& Stage() { return ::lang::text(::lang::TextId::GearboxCalculator_Stage); }
} // namespace GearboxCalculator
namespace Limits {
inline const std::wstring& Limits() { return ::lang::text(::lang::TextId::Limits_Limits); }
inline const std::wstring& LimitValue() { return ::lang::text(::lang::TextId::Limits_LimitValue); }
inline const std::wstring& Type() { return ::lang::text(::lang::TextId::Limits_Type); }
inline const std::wstring& TypeBrenk() { return ::lang::text(::lang::TextId::Limits_TypeBrenk); }
inline const std::wstring& TypeIso20816() { return ::lang::text(::lang::TextId::Limits_TypeIso20816); }
inline const std::wstring& TypeUser() { return ::lang::text(::lang::TextId::Limits_TypeUser); }
inline const std::wstring& TypeNone() { return ::lang::text(::lang::TextId::Limits_TypeNone); }
inline const std::wstring& LimitsMultiplier() { return ::lang::text(::lang::TextId::Limits_LimitsMultiplier); }
inline const std::wstring& Alarm() { return ::lang::text(::lang::TextId::Limits_Alarm); }
inline const std::wstring& Ok() { return ::lang::text(::lang::TextId::Limits_Ok); }
inline const std::wstring& Warning() { return ::lang::text(::lang::TextId::Limits_Warning); }
inline const std::wstring& Alert() { return ::lang::text(::lang::TextId::Limits_Alert); }
inline const std::wstring& Danger() { return ::lang::text(::lang::TextId::Limits_Danger); }
inline const std::wstring& AddLimitValue() { return ::lang::text(::lang::TextId::Limits_AddLimitValue); }
inline const std::wstring& edit() { return ::lang::text(::lang::TextId::Limits_edit); }
inline const std::wstring& delete_() { return ::lang::text(::lang::TextId::Limits_delete); }
inline const std::wstring& MsgNotSortLimits() { return ::lang::text(::lang::TextId::Limits_MsgNotSortLimits); }
inline const std::wstring& MsgIsoSelGrpWrn() { return ::lang::text(::lang::TextId::Limits_MsgIsoSelGrpWrn); }
} // namespace Limits
namespace Advisor {
inline const std::wstring& MachineName() { return ::lang::text(::lang::TextId::Advisor_MachineName); }
inline const std::wstring& MechanicalConditionOfMachine() { return ::lang::text(::lang::TextId::Advisor_MechanicalConditionOfMachine); }
inline const std::wstring& DetectedFaults() { return ::lang::text(::lang::TextId::Advisor_DetectedFaults); }
inline const std::wstring& ConditionsOfBearings() { return ::lang::text(::lang::TextId::Advisor_ConditionsOfBearings); }
inline const std::wstring& machineMissingInfo() { return ::lang::text(::lang::TextId::Advisor_machineMissingInfo); }
inline const std::wstring& machineInGoodCondition() { return ::lang::text(::lang::TextId::Advisor_machineInGoodCondition); }
inline const std::wstring& machineAproachingWarning() { return ::lang::text(::lang::TextId::Advisor_machineAproachingWarning); }
inline const std::wstring& machineSlightlyAboveWarning() { return ::lang::text(::lang::TextId::Advisor_machineSlightlyAboveWarning); }
inline const std::wstring& machineAboveWarning() { return ::lang::text(::lang::TextId::Advisor_machineAboveWarning); }
inline const std::wstring& machineAproachingDanger() { return ::lang::text(::lang::TextId::Advisor_machineAproachingDanger); }
inline const std::wstring& machineSlightlyAboveDanger() { return ::lang::text(::lang::TextId::Advisor_machineSlightlyAboveDanger); }
inline const std::wstring& machineAboveDanger() { return ::lang::text(::lang::TextId::Advisor_machineAboveDanger); }
inline const std::wstring& machineExtremeDanger() { return ::lang::text(::lang::TextId::Advisor_machineExtremeDanger); }
inline const std::wstring& allBearingsInGoodCondition() { return ::lang::text(::lang::TextId::Advisor_allBearingsInGoodCondition); }
inline const std::wstring& bearingInGoodCondition() { return ::lang::text(::lang::TextId::Advisor_bearingInGoodCondition); }
inline const std::wstring& bearingAproachingWarning() { return ::lang::text(::lang::TextId::Advisor_bearingAproachingWarning); }
inline const std::wstring& bearingSlightlyAboveWarning() { return ::lang::text(::lang::TextId::Advisor_bearingSlightlyAboveWarning); }
inline const std::wstring& bearingAboveWarning() { return ::lang::text(::lang::TextId::Advisor_bearingAboveWarning); }
inline const std::wstring& bearingAproachingDanger() { return ::lang::text(::lang::TextId::Advisor_bearingAproachingDanger); }
inline const std::wstring& bearingSlightlyAboveDanger() { return ::lang::text(::lang::TextId::Advisor_bearingSlightlyAboveDanger); }
inline const std::wstring& bearingAboveDanger() { return ::lang::text(::lang::TextId::Advisor_bearingAboveDanger); }
inline const std::wstring& bearingExtremeDanger() { return ::lang::text(::lang::TextId::Advisor_bearingExtremeDanger); }
inline const std::wstring& severityAproachingWarning() { return ::lang::text(::lang::TextId::Advisor_severityAproachingWarning); }
inline const std::wstring& severitySlightlyAboveWarning() { return ::lang::text(::lang::TextId::Advisor_severitySlightlyAboveWarning); }
inline const std::wstring& severityAboveWarning() { return ::lang::text(::lang::TextId::Advisor_severityAboveWarning); }
inline const std::wstring& severityAproachingDanger() { return ::lang::text(::lang::TextId::Advisor_severityAproachingDanger); }
inline const std::wstring& severitySlightlyAboveDanger() { return ::lang::text(::lang::TextId::Advisor_severitySlightlyAboveDanger); }
inline const std::wstring& severityAboveDanger() { return ::lang::text(::lang::TextId::Advisor_severityAboveDanger); }
inline const std::wstring& severityExtremeDanger() { return ::lang::text(::lang::TextId::Advisor_severityExtremeDanger); }
inline const std::wstring& warningAdvice() { return ::lang::text(::lang::TextId::Advisor_warningAdvice); }
inline const std::wstring& dangerAdvice() { return ::lang::text(::lang::TextId::Advisor_dangerAdvice); }
inline const std::wstring& speedNotDefined() { return ::lang::text(::lang::TextId::Advisor_speedNotDefined); }
inline const std::wstring& reasonMissingInfo() { return ::lang::text(::lang::TextId::Advisor_reasonMissingInfo); }
inline const std::wstring& Unbalance() { return ::lang::text(::lang::TextId::Advisor_Unbalance); }
inline const std::wstring& Looseness() { return ::lang::text(::lang::TextId::Advisor_Looseness); }
inline const std::wstring& Misalignment() { return ::lang::text(::lang::TextId::Advisor_Misalignment); }
inline const std::wstring& OtherFault() { return ::lang::text(::lang::TextId::Advisor_OtherFault); }
inline const std::wstring& OtherFaultNotDescribed() { return ::lang::text(::lang::TextId::Advisor_OtherFaultNotDescribed); }
inline const std::wstring& MisalignmentOrLooseness() { return ::lang::text(::lang::TextId::Advisor_MisalignmentOrLooseness); }
inline const std::wstring& MisalignmentAndLooseness() { return ::lang::text(::lang::TextId::Advisor_MisalignmentAndLooseness); }
inline const std::wstring& UnbalanceAndLooseness() { return ::lang::text(::lang::TextId::Advisor_UnbalanceAndLooseness); }
inline const std::wstring& UnbalanceAndMisalignment() { return ::lang::text(::lang::TextId::Advisor_UnbalanceAndMisalignment); }
inline const std::wstring& UnbalanceAndMisalignmentOrLooseness() { return ::lang::text(::lang::TextId::Advisor_UnbalanceAndMisalignmentOrLooseness); }
inline const std::wstring& UnbalanceMisalignmentAndLooseness() { return ::lang::text(::lang::TextId::Advisor_UnbalanceMisalignmentAndLooseness); }
inline const std::wstring& DirectionNotDefined() { return ::lang::text(::lang::TextId::Advisor_DirectionNotDefined); }
inline const std::wstring& UnbalanceAdvice() { return ::lang::text(::lang::TextId::Advisor_UnbalanceAdvice); }
inline const std::wstring& LoosenessAdvice() { return ::lang::text(::lang::TextId::Advisor_LoosenessAdvice); }
inline const std::wstring& MisalignmentAdvice() { return ::lang::text(::lang::TextId::Advisor_MisalignmentAdvice); }
inline const std::wstring& OtherFaultAdvice() { return ::lang::text(::lang::TextId::Advisor_OtherFaultAdvice); }
inline const std::wstring& MisalignmentAndLoosenessAdvice() { return ::lang::text(::lang::TextId::Advisor_MisalignmentAndLoosenessAdvice); }
inline const std::wstring& UnbalanceAndLoosenessAdvice() { return ::lang::text(::lang::TextId::Advisor_UnbalanceAndLoosenessAdvice); }
inline const std::wstring& UnbalanceAndMisalignmentAdvice() { return ::lang::text(::lang::TextId::Advisor_UnbalanceAndMisalignmentAdvice); }
inline const std::wstring& UnbalanceMisalignmentAndLoosenessAdvice() { return ::lang::text(::lang::TextId::Advisor_UnbalanceMisalignmentAndLoosenessAdvice); }
inline const std::wstring& DirectionNotDefinedAdvice() { return ::lang::text(::lang::TextId::Advisor_DirectionNotDefinedAdvice); }
inline const std::wstring& ManyBearings() { return ::lang::text(::lang::TextId::Advisor_ManyBearings); }
inline const std::wstring& MachineConditionPercentChangeRef() { return ::lang::text(::lang::TextId::Advisor_MachineConditionPercentChangeRef); }
inline const std::wstring& MachineConditionPercentChangeLast() { return ::lang::text(::lang::TextId::Advisor_MachineConditionPercentChangeLast); }
inline const std::wstring& MachineConditionExtremeChangeRef() { return ::lang::text(::lang::TextId::Advisor_MachineConditionExtremeChangeRef); }
inline const std::wstring& MachineConditionExtremeChangeLast() { return ::lang::text(::lang::TextId::Advisor_MachineConditionExtremeChangeLast); }
inline const std::wstring& BearingConditionPercentChangeRef() { return ::lang::text(::lang::TextId::Advisor_BearingConditionPercentChangeRef); }
inline const std::wstring& BearingConditionPercentChangeLast() { return ::lang::text(::lang::TextId::Advisor_BearingConditionPercentChangeLast); }
inline const std::wstring& BearingConditionExtremeChangeRef() { return ::lang::text(::lang::TextId::Advisor_BearingConditionExtremeChangeRef); }
inline const std::wstring& BearingConditionExtremeChangeLast() { return ::lang::text(::lang::TextId::Advisor_BearingConditionExtremeChangeLast); }
inline const std::wstring& FaultSeverityPercentChangeRef() { return ::lang::text(::lang::TextId::Advisor_FaultSeverityPercentChangeRef); }
inline const std::wstring& FaultSeverityPercentChangeLast() { return ::lang::text(::lang::TextId::Advisor_FaultSeverityPercentChangeLast); }
inline const std::wstring& FaultSeverityExtremeChangeRef() { return ::lang::text(::lang::TextId::Advisor_FaultSeverityExtremeChangeRef); }
inline const std::wstring& FaultSeverityExtremeChangeLast() { return ::lang::text(::lang::TextId::Advisor_FaultSeverityExtremeChangeLast); }
} // namespace Advisor
namespace WavAnimation {
inline const std::wstring& Control() { return ::lang::text(::lang::TextId::WavAnimation_Control); }
inline const std::wstring& View() { return ::lang::text(::lang::TextId::WavAnimation_View); }
inline const std::wstring& Model() { return ::lang::text(::lang::TextId::WavAnimation_Model); }
inline const std::wstring& ChannelForDirection() { return ::lang::text(::lang::TextId::WavAnimation_ChannelForDirection); }
inline const std::wstring& ErrLoadingModel() { return ::lang::text(::lang::TextId::WavAnimation_ErrLoadingModel); }
} // namespace WavAnimation
// clang-format on

} // namespace lang
