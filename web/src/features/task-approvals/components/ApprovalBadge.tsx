import { useTranslate } from "@/platform/i18n/locale";

/** A card's approval state while it is not approved: the status text and the version. */
export function ApprovalBadge({ approval }: { approval: { status: string; version: number } | undefined }) {
  const t = useTranslate();
  if (!approval || approval.status === "approved") return null;
  return (
    <p className="mt-1 text-xs font-medium" data-testid="task-card-approval">
      {t(`taskApproval.${approval.status}`)} · v{approval.version}
    </p>
  );
}
