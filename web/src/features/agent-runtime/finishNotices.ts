import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { updateStoredJson } from "@/platform/store/persistentStore";
import { noticeIdentity, NOTICES_STORE_KEY, parseNotices, type FinishNotice } from "./model/runState";

export const NOTICE_OPEN_EVENT = "plinthwick-agent-notice-open";

function updateNotices(update: (notices: FinishNotice[]) => FinishNotice[]): Promise<unknown> {
  return updateStoredJson(NOTICES_STORE_KEY, parseNotices, update).catch(() => undefined);
}

export function addFinishNotice(notice: FinishNotice): Promise<unknown> {
  return updateNotices((notices) => [...notices, notice]);
}

function removeNotice(notice: FinishNotice): Promise<unknown> {
  const identity = noticeIdentity(notice);
  return updateNotices((notices) => {
    const kept = notices.filter((stored) => noticeIdentity(stored) !== identity);
    return kept.length === notices.length ? notices : kept;
  });
}

/** Each stored notice as a toast that stays until the user opens or closes it. */
export async function showFinishNotices(): Promise<void> {
  const notices = await updateStoredJson(NOTICES_STORE_KEY, parseNotices, (current) => current).catch(
    () => [] as FinishNotice[],
  );
  for (const notice of notices) {
    toast.success(translate("workspace.workFinished", { project: notice.projectName, task: notice.taskName }), {
      id: `agent-notice:${noticeIdentity(notice)}`,
      duration: Infinity,
      action: {
        label: translate("common.open"),
        onClick: () => {
          void removeNotice(notice);
          window.dispatchEvent(new CustomEvent(NOTICE_OPEN_EVENT, { detail: notice }));
        },
      },
      onDismiss: () => void removeNotice(notice),
    });
  }
}
