import { useEffect, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { loadAccountAgents } from "@/features/agents";
import { projectFolderOf } from "@/features/project-settings";
import { toast } from "@/features/toasts";
import type { TaskApproval } from "@/features/tasks";
import { analyzeTaskWithAgent } from "../api/analyzeTask";
import { storedReviewOf } from "../model/aiReport";
import { approvalIsOn, isApprover } from "../model/panelAction";
import { usePrereview } from "../model/usePrereview";
import { AiReviewView } from "./AiReviewView";

interface TaskAiReviewProps {
  approval: TaskApproval;
  taskId: string;
  userId: string | null;
  accountId: string | null;
  canWrite: boolean;
  onSaved(): void;
}

/** The AI review of a task under approval; its designated approvers can generate it here. */
export function TaskAiReview({ approval, taskId, userId, accountId, canWrite, onSaved }: TaskAiReviewProps) {
  const prereview = usePrereview(taskId);
  // An approver's review wins; until there is one the pre-review made at creation stands in.
  const review = storedReviewOf(approval.state?.ai_review) ?? storedReviewOf(prereview?.review);
  const projectId = approval.project.id;
  const mayGenerate = approvalIsOn(approval) && canWrite && isApprover(approval, userId);
  const [agents, setAgents] = useState<ReadonlyArray<{ id: string; name: string }>>([]);
  const [chosen, setChosen] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const abort = useRef<AbortController | null>(null);

  useEffect(() => {
    if (!mayGenerate || !accountId) return;
    let live = true;
    loadAccountAgents(accountId).then(
      (list) => live && setAgents(list),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [mayGenerate, accountId]);
  useEffect(() => () => abort.current?.abort(), []);

  const fallback = review?.agent_id ?? approval.policy?.ai_reviewer_id ?? agents[0]?.id ?? null;
  const reviewerId = chosen ?? fallback;
  const available = isDesktopApp() && Boolean(projectFolderOf(userId, projectId));

  const generate = async () => {
    if (!reviewerId || running) return;
    const controller = new AbortController();
    abort.current = controller;
    setRunning(true);
    setFailure(null);
    try {
      await analyzeTaskWithAgent({
        userId,
        accountId,
        projectId,
        taskId,
        version: approval.state?.version ?? 1,
        agentId: reviewerId,
        signal: controller.signal,
      });
      toast.success(translate("taskApproval.aiSaved"));
      onSaved();
    } catch (caught) {
      if (!controller.signal.aborted)
        setFailure((caught instanceof Error && caught.message.trim()) || translate("taskApproval.aiFailure"));
    } finally {
      if (abort.current === controller) abort.current = null;
      setRunning(false);
    }
  };

  return (
    <AiReviewView
      review={review}
      currentVersion={approval.state?.version ?? 1}
      prereview={prereview}
      controls={
        mayGenerate
          ? {
              agents,
              reviewerId,
              onReviewer: setChosen,
              available,
              running,
              failure,
              onGenerate: () => void generate(),
              onCancel: () => abort.current?.abort(),
            }
          : undefined
      }
    />
  );
}
