-- A push request without a branch asks the runner to push the branch its
-- folder has checked out: the browser asking may not know it.

alter table public.desktop_push_requests alter column branch drop not null;

create or replace function public.request_desktop_push(p_project_id uuid, p_runner_id uuid, p_branch text)
returns public.desktop_push_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := (private.require_project(p_project_id, 'write')).account_id;
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, account, p_project_id);
  request public.desktop_push_requests;
begin
  insert into public.desktop_push_requests (account_id, runner_id, runner_user_id, requested_by, project_id, branch)
  values (account, runner.id, runner.user_id, auth.uid(), p_project_id, nullif(btrim(coalesce(p_branch, '')), ''))
  returning * into request;
  return request;
end
$$;
