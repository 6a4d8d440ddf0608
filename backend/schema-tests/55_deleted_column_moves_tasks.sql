-- Deleting a board column moves its tasks to the first remaining column,
-- after the cards already there; the last column cannot go, and deleting
-- the whole account still can.
begin;
select * from no_plan();

select tests.new_user('alice');
select tests.new_account('Alfa', 'alice');
select tests.act_as('alice');
create temporary table ids as select create_project('Sito', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
create temporary table made as
select create_task_atomic(tests.account('Alfa'), (select project from ids), null, jsonb_build_object('name', name, 'status', status))
from (values ('Vecchia', 'backlog'), ('Uno', 'revisione'), ('Due', 'revisione')) as t(name, status)
order by name desc;
select tests.act_as_operator();

create function pg_temp.board() returns text language sql stable as $$
  select string_agg(t.name || ':' || t.status || '/' || s.column_id, ',' order by t.status, t.sort_order, t.name)
  from tasks t join task_board_states s on s.task_id = t.id
$$;

select is((select key from account_columns where account_id = tests.account('Alfa') order by sort_order, key limit 1),
  'backlog', 'the first column is the backlog');
select tests.allowed('alice', $$delete from account_columns where key = 'revisione'$$, 'alice deletes a column');
select is(pg_temp.board(), 'Vecchia:backlog/backlog,Uno:backlog/backlog,Due:backlog/backlog',
  'its tasks land in the first remaining column, after the cards there, in their order');
select is((select count(distinct sort_order) from tasks where status = 'backlog'), 3::bigint,
  'each moved task has a place of its own');

select tests.allowed('alice', $$delete from account_columns where key <> 'backlog'$$, 'alice keeps one column');
select tests.refused('alice', $$delete from account_columns$$, 'P0001', 'Una board ha bisogno di almeno una colonna.',
  'the last column cannot be deleted');
delete from accounts where id = tests.account('Alfa');
select is((select count(*) from account_columns), 0::bigint, 'an account deleted takes its columns with it');

select * from finish();
rollback;
