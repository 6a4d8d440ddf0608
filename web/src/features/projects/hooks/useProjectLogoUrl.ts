import { useEffect, useState } from "react";
import { projectLogoUrl } from "../api/projectLogo";

/** A link showing the stored logo, null without one or while it cannot be had. */
export function useProjectLogoUrl(logoPath: string | null | undefined): string | null {
  const [signed, setSigned] = useState<{ path: string; url: string } | null>(null);
  useEffect(() => {
    if (!logoPath) return;
    let live = true;
    projectLogoUrl(logoPath).then(
      (url) => live && setSigned({ path: logoPath, url }),
      () => live && setSigned(null),
    );
    return () => {
      live = false;
    };
  }, [logoPath]);
  return logoPath && signed?.path === logoPath ? signed.url : null;
}
