import { Link } from "react-router";
import { GitBranch, MessagesSquare, Redo2, SquareCheck, Undo2 } from "lucide-react";
import type { PageControls } from "@/features/board";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { projectGitPath } from "../model/projectViews";

/** The board and Gantt views' tools: selection, chat, history and the git workspace of the project. */
export function ProjectToolsGroup({
  projectId,
  controls,
  chatOpen,
  onToggleChat,
  onOpenTree,
}: {
  projectId: string;
  controls: PageControls | null;
  chatOpen: boolean;
  onToggleChat: (() => void) | null;
  /** Shows the git tree elsewhere; without it the button is a link to the tree's page. */
  onOpenTree?: () => void;
}) {
  const t = useTranslate();
  const canWrite = controls?.canWrite ?? false;
  const multiSelect = canWrite ? (controls?.multiSelectActive ?? null) : null;
  return (
    <div
      role="group"
      aria-label={t("projectPage.tools")}
      className="flex flex-wrap items-center gap-1 rounded-md border p-0.5"
    >
      {multiSelect !== null && controls ? (
        <Button
          size="sm"
          variant={multiSelect ? "secondary" : "ghost"}
          aria-pressed={multiSelect}
          onClick={controls.toggleMultiSelect}
        >
          <SquareCheck className="size-4" />
          {t(multiSelect ? "projectPage.cancelSelect" : "projectPage.multiSelect")}
        </Button>
      ) : null}
      {onToggleChat ? (
        <Button size="sm" variant={chatOpen ? "secondary" : "ghost"} aria-pressed={chatOpen} onClick={onToggleChat}>
          <MessagesSquare className="size-4" />
          {t("projectPage.chat")}
        </Button>
      ) : null}
      <Button
        size="sm"
        variant="ghost"
        title={t("projectPage.undoTitle")}
        disabled={!canWrite || !controls?.canUndo}
        onClick={controls?.undo}
      >
        <Undo2 className="size-4" />
        {t("projectPage.undo")}
      </Button>
      <Button
        size="sm"
        variant="ghost"
        title={t("projectPage.redoTitle")}
        disabled={!canWrite || !controls?.canRedo}
        onClick={controls?.redo}
      >
        <Redo2 className="size-4" />
        {t("projectPage.redo")}
      </Button>
      {onOpenTree ? (
        <Button size="sm" variant="ghost" onClick={onOpenTree}>
          <GitBranch className="size-4" />
          {t("projectPage.tree")}
        </Button>
      ) : (
        <Button size="sm" variant="ghost" asChild>
          <Link to={projectGitPath(projectId)}>
            <GitBranch className="size-4" />
            {t("projectPage.tree")}
          </Link>
        </Button>
      )}
    </div>
  );
}
