import { MoreHorizontal } from "lucide-react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { openLocalPath } from "@/platform/shell/desktopCommands";
import { downloadBlob } from "@/platform/shell/downloadBlob";
import {
  Button,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/ui/kit";
import { csvFileName, projectCsvBlob, type ProjectCsvRow } from "../model/projectCsv";

export interface ProjectOverflowMenuProps {
  projectName: string;
  membersCount: number | null;
  /** How many tasks the CSV export writes; it is offered only when there are some. */
  csvCount: number;
  csvRows(): readonly ProjectCsvRow[];
  onOpenSettings(): void;
  /** The project's MCP servers; absent where they cannot run (outside the desktop application). */
  onOpenMcp?: () => void;
  /** The project's folder here, offered to open in the desktop application; undefined elsewhere. */
  folder?: string | null;
  /** Absent while no account and user are signed in. */
  onOpenAutopilot?: () => void;
  onOpenMembers(): void;
  onDuplicate(): void;
  onSaveTemplate(): void;
  onDelete(): void;
}

/** "Altro": the settings, MCP, members, duplicate, save as template, CSV export and delete. */
export function ProjectOverflowMenu(props: ProjectOverflowMenuProps) {
  const t = useTranslate();
  const exportCsv = async () => {
    try {
      const ended = await downloadBlob(projectCsvBlob(props.csvRows()), csvFileName(props.projectName));
      if (ended.outcome === "saved") toast.success(t("projectActions.csvExported"));
      if (ended.outcome === "failed") toast.error(t("projectActions.csvError"));
    } catch {
      toast.error(t("projectActions.csvError"));
    }
  };
  const openFolder = async (folder: string) => {
    try {
      await openLocalPath(folder);
    } catch {
      toast.error(t("projectPage.openFolderFailed"));
    }
  };
  const { folder } = props;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button size="icon" variant="ghost" aria-label={t("projectPage.more")}>
          <MoreHorizontal className="size-4" />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" data-testid="project-overflow-menu">
        {folder !== undefined ? (
          <DropdownMenuItem disabled={!folder} onSelect={() => folder && void openFolder(folder)}>
            {t("projectPage.openFolder")}
          </DropdownMenuItem>
        ) : null}
        {props.onOpenMcp ? <DropdownMenuItem onSelect={props.onOpenMcp}>MCP</DropdownMenuItem> : null}
        {props.onOpenAutopilot ? (
          <DropdownMenuItem onSelect={props.onOpenAutopilot}>{t("autopilot.configure")}</DropdownMenuItem>
        ) : null}
        <DropdownMenuItem onSelect={props.onOpenSettings}>{t("projectSettings.title")}</DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={props.onOpenMembers}>
          {props.membersCount === null
            ? t("projectPage.members")
            : t("projectPage.membersCount", { count: props.membersCount })}
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={props.onDuplicate}>{t("projectActions.duplicateTitle")}</DropdownMenuItem>
        <DropdownMenuItem onSelect={props.onSaveTemplate}>{t("projectActions.templateTitle")}</DropdownMenuItem>
        {props.csvCount > 0 ? (
          <DropdownMenuItem onSelect={() => void exportCsv()}>{t("projectActions.exportCsv")}</DropdownMenuItem>
        ) : null}
        <DropdownMenuSeparator />
        <DropdownMenuItem className="text-destructive" onSelect={props.onDelete}>
          {t("projectActions.deleteTitle")}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
