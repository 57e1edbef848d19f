// Installation of the network library into the seams below it: the HTTP layer's start-up, abort and
// shutdown, the remote-sync manager's folders, boot list, frame step, shutdown and availability, the mail
// service's shutdown, and the online-service client behind the platform's operations.
#include "net/InstallNetSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "net/HttpLayer.h"
#include "net/MailService.h"
#include "net/SteamServices.h"
#include "net/SyncFsManager.h"

void InstallNetSeams() {
    gNetSeams.HttpInitialize = &HttpInitialize;
    gNetSeams.HttpAbortTransfers = &HttpAbortTransfers;
    gNetSeams.HttpShutdown = &HttpShutdown;
    gNetSeams.SyncFsManagerUpdate = [] { SyncFs::Manager::Get().Update(); };
    gNetSeams.SyncFsCreateFolders = [] { SyncFs::Manager::Get().CreateFolders(); };
    gNetSeams.SyncFsLoadOnBoot = [] { SyncFs::Manager::Get().LoadOnBoot(); };
    gNetSeams.SyncFsShutdown = [] { SyncFs::Manager::Get().Reset(); };
    // The quick size check: asking must not hash a file system's files.
    gNetSeams.SyncFsHasFileSystem = [](const String& name) {
        return SyncFs::Manager::Get().IsAvailable(name, true);
    };
    gNetSeams.MailServiceShutdown = [] { GetMail().Shutdown(); };
    gNetSeams.SteamAchievementRunFrame = &SteamRunFrame;
    gNetSeams.SteamCreateRecord = &SteamCreateRecord;
    gNetSeams.SteamShutdown = &SteamShutdown;
    gNetSeams.SteamIsRunning = &SteamIsRunning;
    gNetSeams.SteamGetUserId = &SteamGetUserId;
    gNetSeams.SteamSetAchievement = &SteamSetAchievement;
    gNetSeams.SteamSetStatInt = &SteamSetStatInt;
    gNetSeams.SteamSetStatFloat = &SteamSetStatFloat;
    gNetSeams.SteamGetStatInt = &SteamGetStatInt;
    gNetSeams.SteamGetStatFloat = &SteamGetStatFloat;
    gNetSeams.SteamResetAllStats = &SteamResetAllStats;
    gNetSeams.SteamSetRichPresence = &SteamSetRichPresence;
    gNetSeams.SteamOpenOverlayWebPage = &SteamOpenOverlayWebPage;
    gNetSeams.SteamShowAchievementsOverlay = &SteamShowAchievementsOverlay;
}
