import { Briefcase, Code, Folder, Globe, Palette, Rocket, type LucideIcon } from "lucide-react";

// The icons a project may carry; any other value shows as a folder.
const GLYPHS: Record<string, LucideIcon> = {
  folder: Folder,
  briefcase: Briefcase,
  code: Code,
  globe: Globe,
  rocket: Rocket,
  palette: Palette,
};

/** A project's own icon. */
export function ProjectIconGlyph({ icon, className }: { icon: string | null | undefined; className?: string }) {
  const Glyph = (icon && GLYPHS[icon]) || Folder;
  return <Glyph aria-hidden className={className} />;
}
