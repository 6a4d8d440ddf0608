// A bubble's speech with its links: project paths open in the application,
// web links in the browser, local paths as files; anything else stays text.
import { Fragment } from "react";
import { useNavigate } from "react-router";
import { toast } from "@/features/toasts";
import { openExternalUrl, openLocalPath } from "@/platform/shell/desktopCommands";
import { speechLinkTarget } from "../model/speech";

export function SpeechText({ text, links }: { text: string; links: ReadonlyMap<string, string> }) {
  const navigate = useNavigate();
  if (links.size === 0) return <>{text}</>;
  const open = (href: string) => {
    const target = speechLinkTarget(href, window.location.origin);
    if (!target) return;
    const failed = (failure: unknown) => toast.error(failure instanceof Error ? failure.message : String(failure));
    if (target.kind === "app") void navigate(target.path);
    else if (target.kind === "web") openExternalUrl(target.url).catch(failed);
    else openLocalPath(target.path).catch(failed);
  };
  return (
    <>
      {text.split(/(\s+)/).map((word, index) => {
        const trailing = /[.,;!?]+$/.exec(word)?.[0] ?? "";
        const label = trailing ? word.slice(0, -trailing.length) : word;
        const href = links.get(label);
        if (!href || !speechLinkTarget(href, window.location.origin)) return <Fragment key={index}>{word}</Fragment>;
        return (
          <Fragment key={index}>
            <button type="button" className="pointer-events-auto underline" onClick={() => open(href)}>
              {label}
            </button>
            {trailing}
          </Fragment>
        );
      })}
    </>
  );
}
