import { useEffect } from "react";
import { useNavigate } from "react-router";
import { NOTICE_OPEN_EVENT, type FinishNotice } from "@/features/agent-runtime";
import { useAuth } from "@/features/auth";
import { projectPagePath } from "@/features/projects";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";

/** Where a finished-work notice leads: its task on the project's board, else the project's page. */
export function finishNoticePath(notice: FinishNotice): string {
  if (!notice.taskId) return projectPagePath(notice.projectId, "project");
  return `${projectPagePath(notice.projectId, "kanban")}?task=${encodeURIComponent(notice.taskId)}`;
}

/**
 * "Apri" on a finished-work notice opens the task it names, in its own
 * account (switched to first when another one is current).
 */
export function useFinishNoticeOpening(): void {
  const navigate = useNavigate();
  const { currentAccount, switchAccount } = useAuth();
  const currentAccountId = currentAccount?.id ?? null;
  useEffect(() => {
    const open = async (notice: FinishNotice) => {
      try {
        if (notice.accountId && currentAccountId && notice.accountId !== currentAccountId)
          await switchAccount(notice.accountId);
        navigate(finishNoticePath(notice));
      } catch (failure) {
        toast.error((failure instanceof Error && failure.message.trim()) || translate("errors.operationFailed"));
      }
    };
    const onOpen = (event: Event) => {
      const notice = (event as CustomEvent<FinishNotice | undefined>).detail;
      if (notice?.projectId) void open(notice);
    };
    window.addEventListener(NOTICE_OPEN_EVENT, onOpen);
    return () => window.removeEventListener(NOTICE_OPEN_EVENT, onOpen);
  }, [navigate, currentAccountId, switchAccount]);
}
