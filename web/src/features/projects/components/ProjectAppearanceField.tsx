import { useEffect, useState, type DragEvent, type ReactNode } from "react";
import { Briefcase, Code, Folder, Globe, Palette, Rocket } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { isValidProjectLogo, PROJECT_LOGO_TYPES } from "../model/projectLogo";
import { PROJECT_ICONS, type ProjectIcon } from "../model/settingsForm";
import { useProjectLogoUrl } from "../hooks/useProjectLogoUrl";

export const PROJECT_ICON_GLYPHS: Record<ProjectIcon, { label: string; glyph: ReactNode }> = {
  folder: { label: "projectSettings.iconFolder", glyph: <Folder className="size-4" /> },
  briefcase: { label: "projectSettings.iconBriefcase", glyph: <Briefcase className="size-4" /> },
  code: { label: "projectSettings.iconCode", glyph: <Code className="size-4" /> },
  globe: { label: "projectSettings.iconGlobe", glyph: <Globe className="size-4" /> },
  rocket: { label: "projectSettings.iconRocket", glyph: <Rocket className="size-4" /> },
  palette: { label: "projectSettings.iconPalette", glyph: <Palette className="size-4" /> },
};

/** What the preview shows: the chosen file, else the stored logo, else nothing. */
function useLogoPreview(logoPath: string | null, file: File | null): string | null {
  const [fileUrl, setFileUrl] = useState<string | null>(null);
  const storedUrl = useProjectLogoUrl(file ? null : logoPath);
  useEffect(() => {
    if (!file) return setFileUrl(null);
    const objectUrl = URL.createObjectURL(file);
    setFileUrl(objectUrl);
    return () => URL.revokeObjectURL(objectUrl);
  }, [file]);
  return file ? fileUrl : storedUrl;
}

export interface ProjectAppearanceFieldProps {
  name: string;
  icon: ProjectIcon;
  logoPath: string | null;
  file: File | null;
  disabled: boolean;
  onIcon(icon: ProjectIcon): void;
  onFile(file: File | null): void;
}

/** "Logo o icona": a preview with the name, the six icons, a logo to upload or remove. */
export function ProjectAppearanceField(props: ProjectAppearanceFieldProps) {
  const t = useTranslate();
  const preview = useLogoPreview(props.logoPath, props.file);
  const [problem, setProblem] = useState(false);
  const hasLogo = props.file !== null || props.logoPath !== null;
  const choose = (file: File | undefined) => {
    if (!file || props.disabled) return;
    const valid = isValidProjectLogo(file);
    setProblem(!valid);
    if (valid) props.onFile(file);
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    if (event.dataTransfer.files.length === 1) choose(event.dataTransfer.files[0]);
  };
  return (
    <fieldset
      className="flex flex-col gap-2"
      disabled={props.disabled}
      onDragOver={(event) => event.preventDefault()}
      onDrop={drop}
    >
      <legend className="text-sm font-medium">{t("projectSettings.appearance")}</legend>
      <div className="flex items-center gap-3" data-testid="project-appearance-preview">
        <span className="flex size-12 items-center justify-center overflow-hidden rounded-lg border bg-muted">
          {preview ? (
            <img src={preview} alt={t("projectSettings.logoAlt")} className="size-full object-contain" />
          ) : (
            PROJECT_ICON_GLYPHS[props.icon].glyph
          )}
        </span>
        <span className="truncate font-medium">{props.name}</span>
      </div>
      <div className="flex flex-wrap gap-1">
        {PROJECT_ICONS.map((icon) => (
          <Button
            key={icon}
            type="button"
            size="icon"
            variant={!hasLogo && props.icon === icon ? "secondary" : "ghost"}
            aria-label={t(PROJECT_ICON_GLYPHS[icon].label)}
            aria-pressed={!hasLogo && props.icon === icon}
            onClick={() => {
              setProblem(false);
              props.onIcon(icon);
            }}
          >
            {PROJECT_ICON_GLYPHS[icon].glyph}
          </Button>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <label className="inline-flex cursor-pointer items-center rounded-md border px-3 py-1.5 text-sm hover:bg-accent">
          {t(hasLogo ? "projectSettings.replaceLogo" : "projectSettings.uploadLogo")}
          <input
            type="file"
            className="sr-only"
            accept={PROJECT_LOGO_TYPES.join(",")}
            onChange={(event) => {
              choose(event.target.files?.[0]);
              event.target.value = "";
            }}
          />
        </label>
        {hasLogo ? (
          <Button type="button" variant="ghost" size="sm" onClick={() => props.onFile(null)}>
            {t("projectSettings.removeLogo")}
          </Button>
        ) : null}
      </div>
      <p className="text-xs text-muted-foreground">{t("projectSettings.appearanceHelp")}</p>
      {problem ? (
        <p role="alert" className="text-xs text-destructive">
          {t("projectSettings.logoInvalid")}
        </p>
      ) : null}
    </fieldset>
  );
}
