import { useEffect, useState } from "react";
import { projectLogoUrl } from "../api/projectLogo";

// A link that could not be made (the backend busy or away for a moment) is
// asked for again after these pauses before the icon stays.
const RETRY_DELAYS_MS = [1_000, 3_000, 9_000];

/** A link showing the stored logo, null without one or while it cannot be had. */
export function useProjectLogoUrl(logoPath: string | null | undefined): string | null {
  const [signed, setSigned] = useState<{ path: string; url: string } | null>(null);
  useEffect(() => {
    if (!logoPath) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const attempt = (failures: number) => {
      projectLogoUrl(logoPath).then(
        (url) => live && setSigned({ path: logoPath, url }),
        () => {
          if (!live) return;
          setSigned(null);
          const delay = RETRY_DELAYS_MS[failures];
          if (delay !== undefined) timer = setTimeout(() => attempt(failures + 1), delay);
        },
      );
    };
    attempt(0);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [logoPath]);
  return logoPath && signed?.path === logoPath ? signed.url : null;
}
