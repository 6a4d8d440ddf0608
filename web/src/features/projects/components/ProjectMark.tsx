import { useState } from "react";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { ProjectIconGlyph } from "@/ui/ProjectIconGlyph";
import { useProjectLogoUrl } from "../hooks/useProjectLogoUrl";

/**
 * A project's uploaded logo, or its icon while there is none, while the
 * logo's link is being made, or when the image cannot be shown.
 */
export function ProjectMark({
  icon,
  logoPath,
  className,
}: {
  icon: string | null | undefined;
  logoPath: string | null | undefined;
  className?: string;
}) {
  const url = useProjectLogoUrl(logoPath);
  const [broken, setBroken] = useState<string | null>(null);
  if (!url || broken === url) return <ProjectIconGlyph icon={icon} className={className} />;
  return (
    <img
      src={url}
      alt=""
      aria-hidden
      data-testid="project-logo"
      className={mergeClassNames("rounded-sm object-contain", className)}
      onError={() => setBroken(url)}
    />
  );
}
