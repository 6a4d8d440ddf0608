-- The project assistant asks for the persona's briefing of a project: one
-- open briefing job per user and project at a time, and a new one only once
-- the newest briefing was made six hours ago. The job is run like any
-- other office job by the user's own computer.

create function private.office_briefing_interval() returns interval
language sql immutable
as $$ select interval '6 hours' $$;

-- {the job that stands for the briefing, whether this call queued it}.
create function public.office_brain_request_briefing(p_account_id uuid, p_project_id uuid, p_timezone text default null)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  project public.projects;
  standing uuid;
  queued uuid;
begin
  project := private.require_project(p_project_id);
  if project.account_id <> p_account_id then
    raise exception 'Progetto non trovato.' using errcode = 'PJ001';
  end if;
  -- Two windows asking at once queue one job.
  perform pg_advisory_xact_lock(hashtextextended('office-briefing:' || caller || ':' || p_project_id, 0));
  select j.id into standing from public.office_brain_jobs j
  where j.account_id = p_account_id and j.user_id = caller and j.project_id = p_project_id and j.kind = 'briefing'
    and (j.status in ('pending', 'running')
         or (j.status = 'completed' and j.captured_at > now() - private.office_briefing_interval()))
  order by j.created_at desc, j.id limit 1;
  if standing is not null then
    return jsonb_build_object('jobId', standing, 'queued', false);
  end if;
  insert into public.office_brain_jobs (account_id, user_id, project_id, kind, payload)
  values (p_account_id, caller, p_project_id, 'briefing', jsonb_build_object(
    'kind', 'briefing', 'projectId', p_project_id,
    'since', (select s.last_briefed_at from public.office_brain_state s
              where s.account_id = p_account_id and s.user_id = caller),
    'timezone', left(nullif(btrim(p_timezone), ''), 100)))
  returning id into queued;
  return jsonb_build_object('jobId', queued, 'queued', true);
end
$$;

revoke execute on function private.office_briefing_interval(),
  public.office_brain_request_briefing(uuid, uuid, text) from public, anon;
grant execute on function private.office_briefing_interval() to authenticated, service_role;
grant execute on function public.office_brain_request_briefing(uuid, uuid, text) to authenticated, service_role;
