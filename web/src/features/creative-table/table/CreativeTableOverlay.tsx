import { useNavigate, useSearchParams } from "react-router";
import { CreationForm } from "./CreationForm";
import { TableWorkspace } from "./TableWorkspace";

/**
 * The creative table over the office, opened by the address: a session to
 * open ("creativeSession"), or the form of a new one ("creativeNew",
 * "creativeProject" to lock the project); closing returns to
 * "creativeReturn" when it is a project page, else to the office.
 */
export function CreativeTableOverlay() {
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const sessionId = params.get("creativeSession");
  const project = params.get("creativeProject");
  const wantsNew = params.get("creativeNew") === "1" || !!project;
  if (!sessionId && !wantsNew) return null;
  const back = params.get("creativeReturn");
  const close = () => navigate(back?.startsWith("/projects/") ? back : "/dashboard");
  return (
    <div className="fixed inset-0 z-40 bg-background" role="dialog" aria-modal="true">
      {sessionId ? (
        <TableWorkspace key={sessionId} sessionId={sessionId} onClose={close} />
      ) : (
        <CreationForm
          lockedProject={project}
          onStarted={(id) => navigate(`/dashboard?creativeSession=${encodeURIComponent(id)}`, { replace: true })}
        />
      )}
    </div>
  );
}
