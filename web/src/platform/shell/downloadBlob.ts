import { isDesktopApp, listenDesktop } from "./desktop";

/** How a download ended; in a browser the download bar takes over, which counts as saved. */
export type DownloadOutcome = { outcome: "saved" } | { outcome: "cancelled" } | { outcome: "failed"; message: string };

/** What the desktop window tells the page once a download ended. */
interface DownloadSettled {
  url: string;
  outcome: DownloadOutcome["outcome"];
  message?: string;
}

export const DOWNLOAD_SETTLED_EVENT = "download-settled";

function clickDownloadLink(url: string, fileName: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
  }
}

/**
 * Hands a file made in the page to the download handling: in a browser the
 * download bar, in the desktop window the application's save dialog, which
 * answers once the user chose and the file was written (or not).
 */
export async function downloadBlob(blob: Blob, fileName: string): Promise<DownloadOutcome> {
  const url = URL.createObjectURL(blob);
  try {
    if (!isDesktopApp()) {
      clickDownloadLink(url, fileName);
      return { outcome: "saved" };
    }
    let settle: (outcome: DownloadOutcome) => void = () => undefined;
    const settled = new Promise<DownloadOutcome>((resolve) => (settle = resolve));
    const stop = await listenDesktop<DownloadSettled>(DOWNLOAD_SETTLED_EVENT, ({ payload }) => {
      if (payload.url !== url) return;
      settle(
        payload.outcome === "failed"
          ? { outcome: "failed", message: payload.message ?? "" }
          : { outcome: payload.outcome === "saved" ? "saved" : "cancelled" },
      );
    });
    try {
      clickDownloadLink(url, fileName);
      return await settled;
    } finally {
      stop();
    }
  } finally {
    // The download has read the address by the next turn; keeping it longer only holds the bytes.
    setTimeout(() => URL.revokeObjectURL(url), 30_000);
  }
}
