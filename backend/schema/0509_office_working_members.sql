-- Who of an account is working on a running task right now, for the rings
-- the office floor draws around people and agents: the people and agents
-- assigned to a task with a running execution, and the agents of a running
-- request on a desktop runner.
create function public.office_get_working_members(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  with running as (
    select t.id, t.name, t.progress from public.tasks t
    where t.account_id = p_account_id and t.archived_at is null
      and exists (select 1 from public.task_executions e where e.task_id = t.id and e.status = 'running')
  ), working as (
    select a.user_id as member_id, 'human' as kind, r.id, r.name, r.progress
    from running r join public.task_assignees a on a.task_id = r.id
    union
    select a.agent_id, 'agent', r.id, r.name, r.progress
    from running r join public.task_agent_assignees a on a.task_id = r.id
    union
    select q.agent_id, 'agent', t.id, t.name, t.progress
    from public.agent_run_requests q join public.tasks t on t.id = q.task_id
    where q.account_id = p_account_id and q.status = 'running' and t.archived_at is null
  )
  select distinct on (w.member_id)
    jsonb_build_object('member_id', w.member_id, 'kind', w.kind, 'task_id', w.id, 'task_name', w.name,
                       'progress', w.progress)
  from working w
  order by w.member_id, w.id;
end
$$;

revoke execute on function public.office_get_working_members(uuid) from public, anon;
grant execute on function public.office_get_working_members(uuid) to authenticated;
