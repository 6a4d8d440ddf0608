-- The persona's snapshot of the account also names the projects and tasks
-- the caller may read, with each task's column and the account's columns,
-- so the persona can tell when work was finished between two snapshots.
create or replace function public.office_brain_snapshot(p_account_id uuid) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
begin
  return jsonb_build_object(
    'account_id', p_account_id,
    'state', (select to_jsonb(s) from public.office_brain_state s
              where s.account_id = p_account_id and s.user_id = caller),
    'task_defaults', (select to_jsonb(d) from public.office_brain_task_defaults d
                      where d.account_id = p_account_id and d.user_id = caller),
    'alerts', (select coalesce(jsonb_agg(to_jsonb(a) order by a.created_at, a.key), '[]')
               from public.office_brain_alerts a
               where a.account_id = p_account_id and a.user_id = caller and a.resolved_at is null),
    'missions', (select coalesce(jsonb_agg(to_jsonb(m) order by m.updated_at desc, m.id), '[]')
                 from public.office_brain_missions m
                 where m.account_id = p_account_id and m.user_id = caller),
    'actions', (select coalesce(jsonb_agg(to_jsonb(x) order by x.created_at, x.id), '[]')
                from public.office_autonomy_actions x
                where x.account_id = p_account_id and x.user_id = caller
                  and x.status in ('prepared', 'ready', 'running')),
    'requests', (select coalesce(jsonb_agg(to_jsonb(r) order by r.created_at, r.id), '[]')
                 from public.office_brain_requests r
                 where r.account_id = p_account_id and r.resolved_at is null
                   and (r.user_id = caller or r.recipient_id = caller)),
    'agents', (select coalesce(jsonb_agg(jsonb_build_object('id', g.id, 'name', g.name, 'is_tobbin', g.is_tobbin)
                                         order by g.name, g.id), '[]')
               from public.agents g where g.account_id = p_account_id),
    'executions', (select coalesce(jsonb_agg(jsonb_build_object(
                     'task_id', o.task_id, 'project_id', o.project_id, 'execution_state', o.execution_state,
                     'status', o.status, 'error', o.error) order by o.updated_at desc), '[]')
                   from public.office_task_reviews o
                   where o.account_id = p_account_id and o.user_id = caller
                     and o.execution_state in ('running', 'blocked', 'failed')),
    'projects', (select coalesce(jsonb_agg(jsonb_build_object('id', p.id, 'name', p.name) order by p.name, p.id), '[]')
                 from public.projects p
                 where p.account_id = p_account_id and private.can_read_project(p.id)),
    'tasks', (select coalesce(jsonb_agg(jsonb_build_object('id', t.id, 'name', t.name, 'project_id', t.project_id,
                                                           'status', t.status) order by t.id), '[]')
              from public.tasks t
              where t.account_id = p_account_id and t.classification <> 'temporary' and private.can_read_task(t.id)),
    'columns', (select coalesce(jsonb_agg(jsonb_build_object('key', c.key, 'agent_role', c.agent_role)
                                          order by c.sort_order, c.key), '[]')
                from public.account_columns c where c.account_id = p_account_id));
end
$$;
