// Serves a folder as plain static files on a loopback port and prints the address.
// Usage: node tools/web-lib/serve.mjs FOLDER [PORT]   (port 0 or none: a free one)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml', '.md': 'text/plain; charset=utf-8', '': 'text/html; charset=utf-8',
};

export function serve(folder, port = 0) {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    let file;
    try {
      const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      file = path.join(root, path.normalize(wanted));
      if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
      file = fs.realpathSync(file);
    } catch {
      file = null;
    }
    // Nothing outside the folder, whatever the address says.
    if (!file || (file !== root && !file.startsWith(root + path.sep)) || request.method !== 'GET') {
      response.writeHead(404).end();
      return;
    }
    const size = fs.statSync(file).size;
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': size,
      'Cache-Control': 'no-cache',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => resolve({server, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const {url} = await serve(process.argv[2] || '.', Number(process.argv[3] || 0));
  console.log(`heelwell: the game is served at ${url}`);
}
