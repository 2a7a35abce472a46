#pragma once

class BatchHost;

namespace about {

// The help menu's "关于..": opens the about window modally.
void OpenAboutWindow(BatchHost& host);
// The help menu's "帮助主题": opens the help page.
void OpenHelpPage(BatchHost& host);
// The help menu's "批量下载图片" and downloadButton: open the download page.
void OpenDownloadPage(BatchHost& host);

}  // namespace about
