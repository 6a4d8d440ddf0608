import { FolderOpen } from "lucide-react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { pickDirectory } from "@/platform/shell/desktopCommands";
import { Button, Input, Label } from "@/ui/kit";

export interface LocalFolderFieldProps {
  id: string;
  value: string;
  problem: string | null;
  /** Marks the label: the form cannot go on without a folder. */
  required?: boolean;
  disabled?: boolean;
  onChange(folder: string): void;
}

/** The project's folder on this computer: typed, or chosen with the system's folder dialog. */
export function LocalFolderField({ id, value, problem, required = false, disabled, onChange }: LocalFolderFieldProps) {
  const t = useTranslate();
  const choose = async () => {
    const folder = await pickDirectory();
    if (!folder) return;
    onChange(folder);
    toast.success(t("projects.folderChosen"));
  };
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={id}>
        {t("projects.localPath")}
        {required ? " *" : ""}
      </Label>
      <div className="flex gap-2">
        <Input
          id={id}
          value={value}
          disabled={disabled}
          aria-required={required || undefined}
          placeholder={t("projects.localPathPlaceholder")}
          aria-invalid={problem ? true : undefined}
          onChange={(event) => onChange(event.target.value)}
        />
        <Button type="button" variant="outline" disabled={disabled} onClick={() => void choose()}>
          <FolderOpen aria-hidden className="size-4" />
          {t("projects.chooseFolder")}
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">
        {t("projects.localPathHint", { required: t("projects.localPathRequired") })}
      </p>
      {problem ? (
        <p role="alert" className="text-sm text-destructive">
          {t(problem)}
        </p>
      ) : null}
    </div>
  );
}
