import QtQuick

// A decorative landscape: sky, sun, two mountain ranges with snow caps, and water. Designed on a
// 600 x 210 canvas and scaled to cover the item, centred; what overflows is cut off.
Canvas {
    id: root

    Accessible.ignored: true
    clip: true
    renderStrategy: Canvas.Immediate
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function polygon(ctx, points) {
        if (points.length === 0) return
        ctx.moveTo(points[0][0], points[0][1])
        for (let i = 1; i < points.length; ++i) ctx.lineTo(points[i][0], points[i][1])
        ctx.closePath()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.clearRect(0, 0, width, height)
        if (width <= 0 || height <= 0) return
        const s = Math.max(width / 600, height / 210)
        ctx.translate((width - 600 * s) / 2, (height - 210 * s) / 2)
        ctx.scale(s, s)

        let sky = ctx.createLinearGradient(0, 0, 0, 210)
        sky.addColorStop(0, Qt.rgba(72 / 255, 133 / 255, 155 / 255, 1))
        sky.addColorStop(1, Qt.rgba(167 / 255, 189 / 255, 186 / 255, 1))
        ctx.fillStyle = sky
        ctx.fillRect(0, 0, 600, 210)

        ctx.fillStyle = Qt.rgba(215 / 255, 233 / 255, 223 / 255, 0.7)
        ctx.beginPath()
        ctx.ellipse(398, 31, 44, 44)
        ctx.fill()

        ctx.fillStyle = Qt.rgba(66 / 255, 104 / 255, 119 / 255, 1)
        ctx.beginPath()
        polygon(ctx, [[0, 120], [100, 30], [190, 115], [282, 50], [412, 140], [502, 30],
                      [600, 120], [600, 210], [0, 210]])
        ctx.fill()

        ctx.fillStyle = Qt.rgba(199 / 255, 220 / 255, 222 / 255, 1)
        ctx.beginPath()
        polygon(ctx, [[60, 66], [100, 30], [141, 69], [113, 61], [101, 47], [87, 64]])
        polygon(ctx, [[460, 65], [502, 30], [541, 74], [515, 63], [502, 48], [483, 65]])
        ctx.fill()

        ctx.fillStyle = Qt.rgba(27 / 255, 77 / 255, 96 / 255, 1)
        ctx.beginPath()
        polygon(ctx, [[0, 150], [93, 103], [222, 167], [349, 115], [483, 162], [600, 96],
                      [600, 210], [0, 210]])
        ctx.fill()

        let water = ctx.createLinearGradient(0, 165, 0, 210)
        water.addColorStop(0, Qt.rgba(59 / 255, 132 / 255, 150 / 255, 1))
        water.addColorStop(1, Qt.rgba(18 / 255, 57 / 255, 81 / 255, 1))
        ctx.fillStyle = water
        ctx.beginPath()
        ctx.moveTo(0, 165)
        ctx.quadraticCurveTo(150, 145, 300, 165)
        ctx.quadraticCurveTo(450, 185, 600, 165)
        ctx.lineTo(600, 210)
        ctx.lineTo(0, 210)
        ctx.closePath()
        ctx.fill()
    }
}
